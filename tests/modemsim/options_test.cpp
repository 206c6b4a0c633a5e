// modemsim's command line: each case is the words after the program's
// name and what came of them: the settings that differ from the
// defaults' (as name=value), help, version, or the mistake's message.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tools/modemsim/parsers/options.h"

namespace {

using modemsim::Options;
using modemsim::Parsed;

// Every setting as name=value words.
std::vector<std::string> settings(const Options& o) {
    // The mode's value is the index into this table, so the names must stand in the order of the
    // enumerators; a swap would show in the cases that expect mode=tcp-listen or mode=tcp-connect.
    const char* modes[] = {"none", "pty", "tcp-listen", "tcp-connect"};
    std::ostringstream out;
    // The text is cut at blanks again below, so a value must hold none: a blank inside a path or
    // host would make an extra word and shift the later ones. An empty value still leaves its
    // "host=" as a word. Script and dial results appear only as counts, so the cases check how
    // many were read, not which.
    out << "mode=" << modes[o.mode] << " host=" << o.host << " port=" << o.port << " ring=" << o.ring
        << " every=" << o.ring_every << " first=" << o.first_ring << " rings=" << o.rings
        << " dtr=" << o.ring_when_dtr << " cid=" << o.caller_id << " number=" << o.caller_number
        << " results=" << o.dial_results.size() << " delay=" << o.dial_delay << " rate=" << o.connect_rate
        << " remote=" << o.remote_echo << " steps=" << o.script.size() << " echo=" << o.echo
        << " fax=" << o.fax << " log=" << o.log_path << " exit=" << o.exit_after;
    std::vector<std::string> words;
    std::istringstream in(out.str());
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

// Runs the parser as main would and turns its answer into one text to compare. The words are taken
// by value because the program's name is put in front and the parser gets writable pointers to
// them.
std::string outcome(std::vector<std::string> args) {
    // Has to come before the pointers are collected: inserting moves the strings, and a short
    // string keeps its characters inside itself, so earlier pointers would be left dangling.
    args.insert(args.begin(), "modemsim");
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    // Fresh settings for each call, so they start from the defaults and nothing carries over from
    // the case before.
    Options o;
    std::string error;
    // Only Run goes on to the comparison; the other answers return at once, so settings read
    // before a --help or a mistake are not looked at.
    switch (modemsim::parse_options(static_cast<int>(argv.size()), argv.data(), o, error)) {
    case Parsed::Help:
        return "help";
    case Parsed::Version:
        return "version";
    case Parsed::Mistake:
        return "mistake: " + error;
    case Parsed::Run:
        break;
    }
    // Only what differs from a bare --pty.
    Options plain;
    // Without this, "mode=pty" would stand in nearly every expected text. The price is that a
    // default value given explicitly is invisible too: --tcp-listen 0 yields only the mode, since
    // port 0 is the default.
    plain.mode = Options::Pty;
    // Both lists come from the same function, so the same index means the same setting in each and
    // the loop can compare them pairwise.
    std::vector<std::string> before = settings(plain), after = settings(o);
    std::string changed;
    for (size_t i = 0; i < after.size(); ++i) {
        if (after[i] != before[i]) {
            // Words are joined in the order settings() writes them, not the order of the command
            // line, and expected texts must follow that: --rings before --ring-when-dtr, whichever
            // was given first.
            changed += (changed.empty() ? "" : " ") + after[i];
        }
    }
    return changed;
}

// The words leave out the program's name, which outcome() adds. An empty expected outcome means
// that the line was accepted and equals a bare --pty.
struct Case {
    std::vector<std::string> args;
    std::string outcome;
};

// Values are given both as the next word and after "=". Range cases sit just outside the limits or
// well beyond them: --ring-every refuses 0 while --first-ring accepts it, and port 70000 is above
// 65535.
const Case CASES[] = {
    {{"--pty"}, ""},
    {{"--tcp-listen", "0"}, "mode=tcp-listen"},
    {{"--tcp-listen=5000"}, "mode=tcp-listen port=5000"},
    {{"--tcp-connect", "dosbox:23"}, "mode=tcp-connect host=dosbox port=23"},
    {{"--pty", "--ring-every", "0.5", "--first-ring=0", "--rings", "3", "--ring-when-dtr"},
     "every=0.5 first=0 rings=3 dtr=1"},
    {{"--pty", "--no-ring", "--caller-id", "--caller-number", "5550100"}, "ring=0 cid=1 number=5550100"},
    {{"--pty", "--dial-result", "busy,no-answer,connect", "--dial-delay", "0", "--connect-rate", "2400"},
     "results=3 delay=0 rate=2400"},
    {{"--pty", "--remote-echo", "--send", "hello\\r", "--send=again"}, "remote=1 steps=2"},
    {{"--pty", "--no-echo", "--fax", "--log", "m.log", "--exit-after", "1.5"}, "echo=0 fax=1 log=m.log exit=1.5"},
    {{"--pty", "--no-echo", "--echo"}, ""}, // the last word wins
    {{"--help"}, "help"},
    {{"-h"}, "help"},
    {{"--pty", "--version"}, "version"},
    {{"--pty", "--ring-every", "inf"}, "mistake: --ring-every: \"inf\" is not a number of seconds (more than 0 to 86400)"},
    {{"--pty", "--ring-every", "0"}, "mistake: --ring-every: \"0\" is not a number of seconds (more than 0 to 86400)"},
    {{"--pty", "--first-ring=-1"}, "mistake: --first-ring: \"-1\" is not a number of seconds (0 to 86400)"},
    {{"--pty", "--exit-after", "1e9"}, "mistake: --exit-after: \"1e9\" is not a number of seconds (0 to 86400)"},
    {{"--pty", "--rings", "two"}, "mistake: --rings: \"two\" is not a whole number from 0 to 1000000"},
    {{"--pty=yes"}, "mistake: --pty takes no value"},
    {{"--pty", "--no-echo=1"}, "mistake: --no-echo takes no value"},
    {{"--pty", "--tcp-listen", "0"}, "mistake: --tcp-listen: choose only one of --pty, --tcp-listen and --tcp-connect"},
    {{"--tcp-listen", "70000"}, "mistake: --tcp-listen: \"70000\" is not a whole number from 0 to 65535"},
    {{"--tcp-connect", "nowhere"}, "mistake: --tcp-connect: \"nowhere\" is not HOST:PORT"},
    {{"--tcp-connect", ":23"}, "mistake: --tcp-connect: \":23\" is not HOST:PORT"},
    {{"--pty", "--dial-result", "engaged"},
     "mistake: --dial-result: \"engaged\" is not a dial result (connect, busy, no-carrier, no-dialtone, no-answer)"},
    {{"--pty", "--connect-rate", "0"}, "mistake: --connect-rate: \"0\" is not a whole number from 1 to 10000000"},
    {{"--pty", "--log"}, "mistake: --log needs a value"},
    {{"--pty", "--fast"}, "mistake: unknown option --fast"},
    {{"--pty", "--script", "/nonexistent/script"}, "mistake: --script /nonexistent/script: No such file or directory"},
    {{}, "mistake: choose --pty, --tcp-listen or --tcp-connect"},
};

TEST(OptionsParser, TakesEachCommandLine) {
    for (const Case& c : CASES) {
        // The case has no name of its own, so its words, joined by blanks, identify it when a
        // check fails.
        std::string words;
        for (const std::string& a : c.args) {
            words += a + " ";
        }
        SCOPED_TRACE(words);
        EXPECT_EQ(outcome(c.args), c.outcome);
    }
}

// Looks for the names as plain substrings, with the value's placeholder where there is one, so
// rewording "PORT" or "LIST" in the help breaks this test as well as dropping an option.
TEST(OptionsParser, TheHelpNamesEveryOption) {
    std::string help = modemsim::usage_text();
    for (const char* name : {"--pty", "--tcp-listen PORT", "--dial-result LIST", "--no-echo", "--fax", "--exit-after S"}) {
        EXPECT_NE(help.find(name), std::string::npos) << name;
    }
}

} // namespace
