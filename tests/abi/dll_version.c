/* libvrt.dll carries its version in the version resource, as Windows reads
 * it: the text "LIBVRT 1.1" and the numeric version 1.1.0.0. */
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "libvrt.h"

/* Mismatches are counted rather than ending the run, so one run reports them all. */
static int failures = 0;

/* Looks up one string under the block named for language 0409 and code page 04B0; strings filed
   under another pair are not found. The value returned points into info, so it must not be freed. */
static void expectText(const void* info, const char* key, const char* expected) {
    char path[128];
    char* value = NULL;
    UINT length = 0;
    snprintf(path, sizeof path, "\\StringFileInfo\\040904B0\\%s", key);
    /* The lookup is tested first, so strcmp runs only after it has succeeded. */
    if (!VerQueryValueA(info, path, (void**)&value, &length) || strcmp(value, expected) != 0) {
        printf("%s: expected \"%s\", got \"%s\"\n", key, expected, value ? value : "(none)");
        ++failures;
    }
}

int main(void) {
    /* The program imports from libvrt.dll, so it is loaded: ask where. */
    char file[MAX_PATH];
    HMODULE library = GetModuleHandleA("libvrt.dll");
    if (library == NULL || !GetModuleFileNameA(library, file, sizeof file)) {
        printf("libvrt.dll is not loaded\n");
        return 1;
    }
    (void)vrtIntIsEmpty(0);

    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(file, &ignored);
    static char info[8192];
    /* The size is checked against the fixed buffer before anything is read into it; a resource
       above 8192 bytes takes the same failure path as none. */
    if (size == 0 || size > sizeof info || !GetFileVersionInfoA(file, 0, size, info)) {
        printf("%s has no version resource\n", file);
        return 1;
    }

    VS_FIXEDFILEINFO* fixed = NULL;
    UINT length = 0;
    /* The path "\\" selects the fixed binary block, whose length is checked before its fields are
       read. MAKELONG(1, 1) puts 1 in both halves, major and minor, and the low-order 0 stands for
       the trailing .0.0. */
    if (!VerQueryValueA(info, "\\", (void**)&fixed, &length) || length < sizeof *fixed ||
        fixed->dwFileVersionMS != MAKELONG(1, 1) || fixed->dwFileVersionLS != 0 ||
        fixed->dwProductVersionMS != MAKELONG(1, 1) || fixed->dwProductVersionLS != 0 ||
        fixed->dwFileType != VFT_DLL) {
        printf("the fixed version information is not that of the 1.1 DLL\n");
        ++failures;
    }
    expectText(info, "FileDescription", "LIBVRT 1.1");
    expectText(info, "ProductName", "LIBVRT");
    expectText(info, "FileVersion", "1.1");
    expectText(info, "ProductVersion", "1.1");
    expectText(info, "OriginalFilename", "libvrt.dll");
    return failures != 0;
}
