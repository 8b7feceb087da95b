/* Compiled as C23 (where () declares no parameters): the functions that
 * take any arguments must still accept them, and a host's longjmp out of
 * the error channel must come back here with the text. */
#include <setjmp.h>
#include <stdio.h>
#include <string.h>

#include "libvrt.h"
#include "qornu.h"

static jmp_buf raised;
static char text[300];

static void catchError(const char* message) {
    strncpy(text, message, sizeof text - 1);
    longjmp(raised, 1);
}

int main(void) {
    static const char* const expected[] = {
        "Runtime Error: compiled programs cannot call eval, line 5",
        "'save' not implemented in standalone mode as it was called!\n",
        "'save' not implemented in standalone mode as it was called!\n",
        "'save' not implemented in standalone mode as it was called!\n",
    };
    volatile int call;
    int failures = 0;
    qornuSetErrorHandler(catchError);
    vshLineNumber = 5;
    for (call = 0; call < 4; ++call) {
        text[0] = '\0';
        if (setjmp(raised) == 0) {
            switch (call) {
            case 0: vrtEval(1, 2.0, "x"); break;
            case 1: vrtOpenQORFile("f.qor", 1); break;
            case 2: vrtCloseQORFile(7); break;
            default: vrtSave("f", 1, 2.0); break;
            }
        }
        if (strcmp(text, expected[call]) != 0) {
            printf("call %d raised '%s'\n", call, text);
            ++failures;
        }
    }
    return failures != 0;
}
