// CHECK.COM: what a program left behind on the machine.
//   CHECK SAVE  records vectors 0x0B and 0x0C in VECTORS.SAV
//   CHECK       prints, one item a line:
//                 vectors same | vectors changed
//                 com1 <modem control of COM1, hex>   (for each port the BIOS lists)
//                 com2 <...>
//                 imr <interrupt controller mask, hex>
//                 keys <each key code still waiting, hex>
// and exits 0, or 1 when VECTORS.SAV cannot be read.
#include "dos/dos_calls.h"
#include "dos/dos_platform.h"
#include "common/console.h"
#include "platform/services.h"
#include "common/text.h"
#include "serial/hardware/hal.h"
#include "serial/hardware/registers.h"

namespace {

const char SAVE_FILE[] = "VECTORS.SAV";

struct SavedVectors {
    hw_vector irq3;
    hw_vector irq4;
};

SavedVectors current_vectors() {
    return SavedVectors{get_vector(VECTOR_IRQ3), get_vector(VECTOR_IRQ4)};
}

int16_t save() {
    SavedVectors now = current_vectors();
    DosResult created = dos_call(0x3C00, 0, 0, near_offset(SAVE_FILE));
    if (created.failed) {
        return 1;
    }
    dos_call(0x4000, created.ax, sizeof now, near_offset(&now));
    dos_call(0x3E00, created.ax);
    return 0;
}

bool load(SavedVectors* saved) {
    DosResult opened = dos_call(0x3D00, 0, 0, near_offset(SAVE_FILE));
    if (opened.failed) {
        return false;
    }
    DosResult read = dos_call(0x3F00, opened.ax, sizeof *saved, near_offset(saved));
    dos_call(0x3E00, opened.ax);
    return !read.failed && read.ax == sizeof *saved;
}

int16_t check() {
    SavedVectors saved;
    if (!load(&saved)) {
        con_printf("no saved vectors\n");
        return 1;
    }
    SavedVectors now = current_vectors();
    bool same = now.irq3 == saved.irq3 && now.irq4 == saved.irq4;
    con_printf("vectors %s\n", same ? "same" : "changed");
    for (int16_t com = 1; com <= 2; ++com) {
        uint16_t base = lookup_com_base(com);
        if (base != 0) {
            con_printf("com%d %x\n", com, port_in(static_cast<uint16_t>(base + UART_MCR)));
        }
    }
    con_printf("imr %x\n", port_in(PIC_MASK));
    con_printf("keys");
    while (platform_key_waiting()) {
        con_printf(" %x", platform_key_read());
    }
    con_printf("\n");
    return 0;
}

} // namespace

int16_t dos_program(int16_t argc, char** argv) {
    if (argc == 2 && text_equal(argv[1], "SAVE")) {
        return save();
    }
    return check();
}
