#include "serial/hardware/hosted/hosted.h"

namespace hosted {

namespace {

// Set once the board is made, for the signal-safe calls below.
HostedBoard* volatile made = nullptr;

HostedBoard* make_board() {
    HostedBoard* board = new HostedBoard(platform()); // lives until the process ends
    made = board;
    return board;
}

} // namespace

HostedBoard& the_board() {
    static HostedBoard* board = make_board();
    return *board;
}

PollPoint& poll_point() {
    static PollPoint* point = new PollPoint(the_board());
    return *point;
}

void hang_up_lines() {
    if (HostedBoard* board = made) {
        board->hang_up();
    }
}

void release_lines() {
    if (HostedBoard* board = made) {
        board->release();
    }
}

} // namespace hosted

board::PcBoard& board::current() {
    return hosted::the_board().board();
}
