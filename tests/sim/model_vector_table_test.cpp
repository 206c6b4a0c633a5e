// The vector table model on its own: which values lead to a routine of
// the program's, and which to the BIOS.
#include <gtest/gtest.h>

#include "serial/hardware/model/vector_table.h"

namespace {

using model::VectorTable;

void first_routine() {}
void second_routine() {}

TEST(VectorTableModel, TokensLeadBackToTheirRoutinesAndNothingElseDoes) {
    VectorTable table;
    hw_vector first = table.vector_of(first_routine);
    hw_vector second = table.vector_of(second_routine);
    EXPECT_EQ(table.vector_of(first_routine), first);
    EXPECT_EQ(table.routine_of(first), first_routine);
    EXPECT_EQ(table.routine_of(second), second_routine);

    const hw_vector foreign[] = {
        VectorTable::bios_value(0x0B), VectorTable::bios_value(0xFF), 0, first + 1,
        second + (second - first), // the token a third routine would get
    };
    for (hw_vector v : foreign) {
        EXPECT_EQ(table.routine_of(v), nullptr) << std::hex << v;
    }

    EXPECT_EQ(table.get(0x0B), VectorTable::bios_value(0x0B));
    table.set(0x0B, second);
    EXPECT_EQ(table.routine_of(table.get(0x0B)), second_routine);
}

} // namespace
