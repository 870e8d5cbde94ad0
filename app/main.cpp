#include "app/Application.h"

int main(int argc, char** argv) {
    zelk::Application application;
    return application.run(argc, argv);
}
