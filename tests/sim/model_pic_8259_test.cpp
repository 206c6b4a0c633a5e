// The 8259A model on its own: requests, mask, priority, in service and
// the ends of interrupt, each case a fresh chip taken through a few steps.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "serial/hardware/model/pic_8259.h"

namespace {

using model::Pic8259;

// Checks an interrupt controller model by replaying short scripts of line changes,
// acknowledgements and port writes, then comparing the state they leave. Each case runs its steps
// in order on a fresh chip, so a later step depends on what the earlier ones left. Taking a line
// first asserts that it is the one deliverable, which tests priority midway through a script as
// well as at its end. A separate test covers reading the mask back and choosing among several
// lines in service.
enum class Op { Up, Down, Take, Command, Mask };

struct Step {
    Op op;
    uint8_t value; // the line, or the byte written
};

Step up(uint8_t line) { return {Op::Up, line}; }
Step down(uint8_t line) { return {Op::Down, line}; }
Step take(uint8_t line) { return {Op::Take, line}; } // must be the one deliverable
Step command(uint8_t value) { return {Op::Command, value}; }
Step mask(uint8_t value) { return {Op::Mask, value}; }

struct PicCase {
    const char* name;
    std::vector<Step> steps; // on a chip with nothing masked
    uint8_t requests;
    uint8_t in_service;
    int deliverable;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of a dump
// of the struct's bytes.
void PrintTo(const PicCase& c, std::ostream* os) {
    *os << c.name;
}

const PicCase PIC_CASES[] = {
    // Edges and the request register.
    {"RisingEdgeRequests", {up(3)}, 0x08, 0x00, 3},
    {"LineDroppedBeforeTakenWithdraws", {up(3), down(3)}, 0x00, 0x00, -1},
    {"LinesAreIndependent", {up(3), up(4), down(3)}, 0x10, 0x00, 4},
    {"LineHeldUpAsksOnce", {up(3), take(3), command(0x20)}, 0x00, 0x00, -1},
    {"NextRiseAsksAnew", {up(3), take(3), command(0x20), down(3), up(3)}, 0x08, 0x00, 3},
    // Mask.
    {"MaskedRequestIsHeldNotDelivered", {mask(0x08), up(3)}, 0x08, 0x00, -1},
    {"UnmaskingDeliversIt", {mask(0x08), up(3), mask(0x00)}, 0x08, 0x00, 3},
    {"MaskedLineWithdrawsToo", {mask(0x08), up(3), down(3), mask(0x00)}, 0x00, 0x00, -1},
    // Priority and in service.
    {"LowerLineFirst", {up(4), up(3)}, 0x18, 0x00, 3},
    {"InServiceHoldsItsOwnLine", {up(3), take(3), down(3), up(3)}, 0x08, 0x08, -1},
    {"InServiceHoldsLowerLines", {up(3), take(3), up(4)}, 0x10, 0x08, -1},
    {"HigherLinePassesOneInService", {up(4), take(4), up(3)}, 0x08, 0x10, 3},
    {"MaskedInServiceStillHoldsLowerLines", {up(3), take(3), mask(0x08), up(4)}, 0x10, 0x08, -1},
    // Ends of interrupt.
    {"EoiLetsTheNextIn", {up(3), take(3), up(4), command(0x20)}, 0x10, 0x00, 4},
    {"EoiEndsTheHighestInService", {up(4), take(4), up(3), take(3), command(0x20)}, 0x00, 0x10, -1},
    {"SpecificEoiEndsItsLineOnly", {up(4), take(4), up(3), take(3), command(0x64)}, 0x00, 0x08, -1},
    {"SpecificEoiOfAnotherLineDoesNothing", {up(3), take(3), command(0x64)}, 0x00, 0x08, -1},
    {"EoiWithNothingInService", {command(0x20), up(3)}, 0x08, 0x00, 3},
    {"OtherCommandsAreIgnored", {up(3), take(3), command(0x0B), command(0xC7), command(0xA0)},
     0x00, 0x08, -1},
};

class Pic8259Model : public ::testing::TestWithParam<PicCase> {};

TEST_P(Pic8259Model, StepsLeaveTheExpectedState) {
    const PicCase& c = GetParam();
    Pic8259 pic(0x00);
    for (const Step& s : c.steps) {
        switch (s.op) {
        case Op::Up: pic.set_line(s.value, true); break;
        case Op::Down: pic.set_line(s.value, false); break;
        case Op::Take:
            // A failed ASSERT leaves the test body, so a line that was not deliverable is never
            // acknowledged and the final state is not compared.
            ASSERT_EQ(pic.deliverable(), s.value) << "the line taken";
            pic.acknowledge(s.value);
            break;
        case Op::Command: pic.write(0, s.value); break;
        case Op::Mask: pic.write(1, s.value); break;
        }
    }
    EXPECT_EQ(pic.requests(), c.requests);
    EXPECT_EQ(pic.read(0), c.requests) << "the command port reads the request register";
    EXPECT_EQ(pic.in_service(), c.in_service);
    EXPECT_EQ(pic.deliverable(), c.deliverable);
}

INSTANTIATE_TEST_SUITE_P(Model, Pic8259Model, ::testing::ValuesIn(PIC_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Pic8259Ports, MaskReadsBackAndHighestInServiceIsTheLowestLine) {
    Pic8259 pic(0xB8);
    EXPECT_EQ(pic.read(1), 0xB8);
    pic.write(1, 0xE7);
    EXPECT_EQ(pic.read(1), 0xE7);
    EXPECT_EQ(pic.mask(), 0xE7);

    EXPECT_EQ(pic.highest_in_service(), -1);
    pic.acknowledge(4);
    pic.acknowledge(3);
    EXPECT_EQ(pic.highest_in_service(), 3);
}

} // namespace
