/*
 * Entry point of the sign-in helper, which passes its arguments straight to runSignInCommand.
 */
#include "signin/SignInCommand.h"

int main(int argc, char** argv) { return tallyglass::runSignInCommand(argc, argv); }
