#include "main/tqr2d.h"

int main(int argc, char** argv) { return tqr::TQR2D(argc, argv); }
