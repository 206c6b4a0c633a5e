// Hooking interrupt vectors 0x0B and 0x0C and giving them back.
#include "serial/driver_state.h"
#include "serial/hardware/registers.h"

hw_vector saved_vector_0b = 0;
hw_vector saved_vector_0c = 0;

// The saved values are real handlers only after a first hooking; until
// then giving them back would install a null vector.
int16_t vectors_saved = 0;
// Set while our handler is on the vectors, so that a second opening
// without a close keeps the handlers saved by the first one instead of
// saving our own (which would leave the vectors leading into the program
// after it ends).
int16_t vectors_hooked = 0;

void serial_reset_vectors() {
    saved_vector_0b = 0;
    saved_vector_0c = 0;
    vectors_saved = 0;
    vectors_hooked = 0;
}

void serial_hook_vectors() {
    hw_vector ours = vector_of(serial_isr);
    if (!vectors_hooked) {
        saved_vector_0b = get_vector(VECTOR_IRQ3);
        saved_vector_0c = get_vector(VECTOR_IRQ4);
        vectors_saved = 1;
    }
    set_vector(VECTOR_IRQ3, ours);
    set_vector(VECTOR_IRQ4, ours);
    vectors_hooked = 1;
}

void serial_unhook_vectors() {
    if (!vectors_saved) {
        return; // never hooked: the vectors are not ours to change
    }
    set_vector(VECTOR_IRQ3, saved_vector_0b);
    set_vector(VECTOR_IRQ4, saved_vector_0c);
    vectors_hooked = 0;
}

int16_t serial_vectors_hooked() {
    return vectors_hooked;
}

void serial_release_at_exit() {
    if (!vectors_hooked) {
        return;
    }
    serial_disable_interrupts();
    serial_unhook_vectors();
}
