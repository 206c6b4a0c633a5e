/*
 * Generates the received text the matcher is measured on and, from a given text, two kinds of
 * trace list: texts absent from it and pieces cut out of it. Random choices come from generators
 * seeded by the caller or by a constant, so a list can be rebuilt for another run.
 */
#include "modem_text.h"

#include <random>
#include <set>

#include "trace/trace.h"

namespace bench {

namespace {

const char RANDOM_ALPHABET[] = "RINGOKCNETAD0123456789 =\r\n";

std::string digits(std::mt19937& random, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        out.push_back(static_cast<char>('0' + random() % 10));
    }
    return out;
}

} // namespace

std::string modem_text(size_t length, uint32_t seed) {
    std::mt19937 random(seed);
    static const char* const CODES[] = {"\r\nRING\r\n", "\r\nOK\r\n", "\r\nCONNECT 2400\r\n",
                                        "\r\nNO CARRIER\r\n", "\r\nCONNECT 9600\r\n"};
    std::string text;
    while (text.size() < length) {
        // Two of the four values reach the default, so about half of the pieces are random runs,
        // of 20 to 59 characters.
        switch (random() % 4) {
        case 0:
            text += CODES[random() % 5];
            break;
        case 1:
            text += "\r\nDATE = 0" + digits(random, 3) + "\r\nTIME = 1" + digits(random, 3) +
                    "\r\nNMBR = 555" + digits(random, 4) + "\r\nNAME = CALLER " +
                    digits(random, 2) + "\r\n";
            break;
        default:
            for (int n = 20 + static_cast<int>(random() % 40); n > 0; --n) {
                // The - 1 leaves out the literal's closing NUL, which could otherwise be drawn as
                // a character.
                text.push_back(RANDOM_ALPHABET[random() % (sizeof RANDOM_ALPHABET - 1)]);
            }
            break;
        }
    }
    text.resize(length);
    return text;
}

std::vector<std::string> texts_never_found(const std::string& text, size_t count) {
    std::mt19937 random(12345);
    static const char* const WORDS[] = {"NO DIALTONE", "BUSY", "NO ANSWER", "DELAYED", "VOICE",
                                        "CONNECT 14400", "CARRIER 2400", "RINGING",
                                        "NMBR = 4", "TIME = 25", "DATE = 13", "NAME = O"};
    std::vector<std::string> candidates;
    for (const char* word : WORDS) {
        candidates.push_back(word);
    }
    // Gathers more than twice the count, 528 for 256, since duplicates and texts that do occur are
    // dropped below. If too few survive, the result is shorter than count, so a caller must check
    // its size.
    while (candidates.size() < 2 * count + 16) {
        std::string candidate = WORDS[random() % 12];
        candidate += digits(random, 1 + static_cast<int>(random() % 4));
        candidates.push_back(candidate);
    }
    // Keep those that never occur in the text fed twice over, first in
    // the order above. None is longer than 33 characters, so a text that occurs is
    // found in one window or the other and one that does not never is.
    const std::string twice = text + text;
    std::set<std::string> seen;
    std::vector<std::string> result;
    for (auto it = candidates.begin(); it != candidates.end() && result.size() < count; ++it) {
        if (it->size() <= WINDOW_SIZE / 2 + 1 && twice.find(*it) == std::string::npos &&
            seen.insert(*it).second) {
            result.push_back(*it);
        }
    }
    return result;
}

std::vector<std::string> texts_found_early(const std::string& text, size_t count) {
    std::set<std::string> seen;
    std::vector<std::string> result;
    // Piece lengths run from 2 to 6: at 0, 7 and 14 they are 2, 4 and 6. The bound keeps even the
    // longest whole, and a repeated piece is not counted.
    for (size_t at = 0; at + 6 < text.size() && result.size() < count; at += 7) {
        std::string piece = text.substr(at, 2 + at % 5);
        if (seen.insert(piece).second) {
            result.push_back(piece);
        }
    }
    return result;
}

} // namespace bench
