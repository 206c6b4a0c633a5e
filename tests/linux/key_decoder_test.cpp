// Terminal bytes to PC key codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "linux/key_decoder.h"

namespace {

// Feeds a fresh decoder byte by byte. Bytes that may still begin a longer sequence are held back
// until flush_pending; passing false leaves them held, which shows what comes out without any
// waiting.
std::vector<uint8_t> decode(const std::string& bytes, bool nothing_follows = true) {
    keyboard::KeyDecoder decoder;
    for (char c : bytes) {
        decoder.feed(static_cast<uint8_t>(c));
    }
    if (nothing_follows) {
        decoder.flush_pending();
    }
    return {decoder.codes().begin(), decoder.codes().end()};
}

using Codes = std::vector<uint8_t>;

// Nothing is flushed, so each sequence must be recognised at its last byte. Modifiers are dropped:
// the form with ";5" gives the same 0x48 as the plain cursor key. The failure message skips the
// escape byte, which a terminal would act on.
TEST(KeyDecoder, CursorAndFunctionKeysGiveZeroThenTheScanCode) {
    const struct {
        const char* bytes;
        uint8_t scan;
    } cases[] = {
        {"\x1b[A", 0x48},   {"\x1b[B", 0x50},   {"\x1b[C", 0x4D},   {"\x1b[D", 0x4B},
        {"\x1bOA", 0x48},   {"\x1b[H", 0x47},   {"\x1b[F", 0x4F},   {"\x1bOH", 0x47},
        {"\x1b[1~", 0x47},  {"\x1b[4~", 0x4F},  {"\x1b[5~", 0x49},  {"\x1b[6~", 0x51},
        {"\x1b[2~", 0x52},  {"\x1b[3~", 0x53},  {"\x1bOP", 0x3B},   {"\x1bOS", 0x3E},
        {"\x1b[15~", 0x3F}, {"\x1b[21~", 0x44}, {"\x1b[23~", 0x85}, {"\x1b[24~", 0x86},
        {"\x1b[[A", 0x3B},  {"\x1b[[E", 0x3F},  {"\x1b[1;5A", 0x48}, {"\x1b[1;2P", 0x3B},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decode(c.bytes, false), (Codes{0, c.scan})) << c.bytes + 1;
    }
}

TEST(KeyDecoder, PlainBytesPassThrough) {
    EXPECT_EQ(decode(" q\r\x04"), (Codes{' ', 'q', '\r', 0x04}));
}

TEST(KeyDecoder, LoneEscapeIsEscapeOnceNothingFollows) {
    EXPECT_EQ(decode("\x1b", false), Codes{});
    EXPECT_EQ(decode("\x1b"), Codes{0x1B});
    EXPECT_EQ(decode("\x1bx"), (Codes{0x1B, 'x'})); // Alt-x
}

// The first two end without matching a key; the last is merely cut short and comes out through the
// flush.
TEST(KeyDecoder, UnknownSequencesPassByteForByte) {
    EXPECT_EQ(decode("\x1b[99~"), (Codes{0x1B, '[', '9', '9', '~'}));
    EXPECT_EQ(decode("\x1bOz"), (Codes{0x1B, 'O', 'z'}));
    EXPECT_EQ(decode("\x1b["), (Codes{0x1B, '['}));
}

// The zero is what tells the cursor key from a typed 'H', which is also 0x48.
TEST(KeyDecoder, KeysInARowStayInOrder) {
    EXPECT_EQ(decode("a\x1b[Ab"), (Codes{'a', 0, 0x48, 'b'}));
}

} // namespace

namespace {

// Like a PC's keyboard buffer: a flood of keys costs no memory, and a key
// of two codes is kept whole or dropped whole.
TEST(KeyDecoder, FloodIsBoundedAndKeepsKeysWhole) {
    struct Flood {
        const char* name;
        std::string key;
    };
    // Only the cursor key is three bytes long and gives two codes, so its count must be even and
    // each pair must read 0, 0x48; half a key would break one or the other.
    for (const Flood& f : {Flood{"escapes", "\x1b"}, Flood{"letters", "q"}, Flood{"cursor keys", "\x1b[A"}}) {
        SCOPED_TRACE(f.name);
        keyboard::KeyDecoder decoder;
        for (int i = 0; i < 100000; ++i) {
            for (char c : f.key) {
                decoder.feed(static_cast<uint8_t>(c));
            }
        }
        // The last lone escape may still be held back here.
        decoder.flush_pending();
        const auto& codes = decoder.codes();
        EXPECT_LE(codes.size(), keyboard::KeyDecoder::MAX_CODES);
        EXPECT_FALSE(decoder.has_room());
        if (f.key.size() == 3) {
            ASSERT_EQ(codes.size() % 2, 0u);
            for (size_t i = 0; i < codes.size(); i += 2) {
                EXPECT_EQ(codes[i], 0);
                EXPECT_EQ(codes[i + 1], 0x48);
            }
        }
    }
}

} // namespace
