#include "lib/run.h"

int main() { quillo::run(); }
