// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Application.h"
#include "app/Translations.h"

int main(int argc, char** argv) {
    zelk::Translations::setUp();
    zelk::Application application;
    return application.run(argc, argv);
}
