// dar-od: window manager and desktop shell for X11.
int DarOdMain(int argc, char** argv);

int main(int argc, char** argv) { return DarOdMain(argc, argv); }
