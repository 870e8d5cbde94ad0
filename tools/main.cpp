#include <iostream>
#include <vector>

#include "platform/glib/LinuxSystemInfo.h"
#include "platform/simdjson/SimdJsonReader.h"
#include "tools/ZelkCheck.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    zelk::SimdJsonReader reader;
    const zelk::SystemInfo system = zelk::LinuxSystemInfo::current();
    zelk::ZelkCheck check(reader, nullptr, system.device.systemVersion);
    return check.run(arguments, std::cout, std::cerr);
}
