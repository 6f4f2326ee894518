/* SPDX-License-Identifier: MIT */
#include <dnsarray/c.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Runs new, read, add and write through the C header, where && stops at the first failure and text
   stays null, which free accepts. */
int main(void) {
    dnsarray *a = dnsarray_new();
    char *text = NULL;
    int ok = a != NULL && dnsarray_read(a, "{ a; b; }", DNSARRAY_NUL_TERMINATED) == 0 &&
             dnsarray_add(a, "c", 1) == 0 && dnsarray_to_text(a, &text, NULL) == 0 &&
             strcmp(text, "{ a; b; c; }") == 0;
    free(text);
    dnsarray_free(a);
    puts(ok ? "c consumer: ok" : "c consumer: wrong result");
    return ok ? 0 : 1;
}
