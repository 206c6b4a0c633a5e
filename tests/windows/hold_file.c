/* hold_file.exe PATH: opens PATH for reading and writing with share mode
 * 0, as a program holding a port does, says "held", and keeps it until
 * its standard input ends. For the Windows test of a port in use: Wine
 * does not refuse a second open of a serial port, but it does of a file
 * held so. */
#include <windows.h>

#include <stdio.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: hold_file PATH\n");
        return 2;
    }
    HANDLE h = CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_ALWAYS, 0, NULL);
    if (h == INVALID_HANDLE_VALUE) {
        return 1;
    }
    printf("held\n");
    fflush(stdout);
    char byte;
    DWORD n;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &n, NULL) && n > 0) {
    }
    CloseHandle(h);
    return 0;
}
