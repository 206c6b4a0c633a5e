/*
 * Turns result codes into the words or number a modem reports, and reads a comma list of dial
 * outcomes back into codes. The RESULTS table serves both directions: name_of looks up a code's
 * row, while parse_dial_results matches the option column. Connect is the one result that depends
 * on the rate, which is added to its words and picks its number through connect_code.
 */
#include "tools/modemsim/parsers/result_codes.h"

#include <sstream>

namespace modemsim {

namespace {

struct ResultName {
    Result result;
    const char* words;
    int code;
    const char* option; // nullptr: not a way a dial ends
};

const ResultName RESULTS[] = {
    {Result::Ok, "OK", 0, nullptr},
    {Result::Connect, "CONNECT", 1, "connect"},
    {Result::Ring, "RING", 2, nullptr},
    {Result::NoCarrier, "NO CARRIER", 3, "no-carrier"},
    {Result::Error, "ERROR", 4, nullptr},
    {Result::NoDialtone, "NO DIALTONE", 6, "no-dialtone"},
    {Result::Busy, "BUSY", 7, "busy"},
    {Result::NoAnswer, "NO ANSWER", 8, "no-answer"},
};

// A value without a row falls back to the OK row, so the reference returned is valid for any
// input.
const ResultName& name_of(Result result) {
    for (const ResultName& n : RESULTS) {
        if (n.result == result) {
            return n;
        }
    }
    return RESULTS[0];
}

// The extended CONNECT codes of Hayes-compatible modems; a rate not in
// the list gives the plain CONNECT code 1.
int connect_code(long rate) {
    static const struct {
        long rate;
        int code;
    } codes[] = {{1200, 5},   {2400, 10},  {4800, 11},  {9600, 12},  {7200, 13},   {12000, 14},
                 {14400, 15}, {19200, 16}, {38400, 17}, {57600, 18}, {115200, 19}};
    for (const auto& c : codes) {
        if (c.rate == rate) {
            return c.code;
        }
    }
    return 1;
}

} // namespace

std::string result_words(Result result, long rate) {
    std::string words = name_of(result).words;
    if (result == Result::Connect) {
        words += " " + std::to_string(rate);
    }
    return words;
}

int result_number(Result result, long rate) {
    return result == Result::Connect ? connect_code(rate) : name_of(result).code;
}

std::string parse_dial_results(const std::string& list, std::vector<Result>& results) {
    std::vector<Result> parsed;
    std::istringstream words(list);
    std::string word;
    // Words are compared untrimmed, so "busy, connect" fails on " connect". A trailing comma adds
    // no word, but "busy,,connect" yields an empty one, which is refused.
    while (std::getline(words, word, ',')) {
        const ResultName* found = nullptr;
        for (const ResultName& n : RESULTS) {
            if (n.option != nullptr && word == n.option) {
                found = &n;
            }
        }
        if (found == nullptr) {
            return "\"" + word + "\" is not a dial result (connect, busy, no-carrier, no-dialtone, no-answer)";
        }
        parsed.push_back(found->result);
    }
    if (parsed.empty()) {
        return "no dial result given (connect, busy, no-carrier, no-dialtone, no-answer)";
    }
    // Assigned only once the whole list has been read: after an error the caller's earlier list is
    // unchanged.
    results = parsed;
    return {};
}

} // namespace modemsim
