/* Says back how it was started, for the test of the program runner: its
   arguments one a line in brackets, the variable ECHO_VARIABLE, then its
   standard input; one line on standard error; exit status 3. */
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) printf("[%s]\n", argv[i]);
    const char* variable = getenv("ECHO_VARIABLE");
    printf("variable %s\n", variable != NULL ? variable : "(unset)");
    fflush(stdout);
    fputs("to standard error\n", stderr);
    fflush(stderr);
    int c;
    while ((c = getchar()) != EOF) putchar(c);
    return 3;
}
