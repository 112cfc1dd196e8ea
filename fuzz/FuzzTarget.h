#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

/** The entry point libFuzzer calls with every input. */
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

/** Points HOME at a fresh scratch folder and the update check at a closed local port,
    so a fuzz run never reads or writes the user's files or reaches the network. */
inline bool isolateFromTheUser()
{
    std::string folder = "/tmp/zorvik-fuzz-home-XXXXXX";

    if (::mkdtemp (folder.data()) == nullptr)
        std::abort();

    ::setenv ("HOME", folder.c_str(), 1);
    ::setenv ("ZORVIK_UPDATE_URL", "http://127.0.0.1:9/functions/v1", 1);
    return true;
}
