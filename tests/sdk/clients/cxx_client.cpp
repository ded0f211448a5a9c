// A C++ host linked with nothing but the import library: the header's
// wrappers and macros called from a class, with std::string texts.
// Writes logs/client.log in its working directory; exits with the number
// of calls whose result was not the documented one.
#include <string>
#include <utility>

#include "taquil.h"

namespace host {

class Session {
public:
    explicit Session(std::string channel) : channel_(std::move(channel)) {}

    int Open(const std::string& log_path) {
        int failures = TAQUIL_SetPrintOptions(channel_.c_str(), log_path.c_str(), 0) != TAQUIL_OK;
        failures += TAQUIL_SetLogLevel(channel_.c_str(), TAQUIL_LEVEL_DEBUG) != TAQUIL_OK;
        failures += TAQUIL_SetChannelOption(channel_.c_str(), TAQUIL_OPTION_LAYOUT, TAQUIL_LAYOUT_CLASSIC) != TAQUIL_OK;
        failures += TAQUIL_SetChannelOption(channel_.c_str(), 0, 0) != TAQUIL_BAD_OPTION;
        return failures;
    }

    int Report(const std::string& peer) const {
        const char* name = channel_.c_str();
        // %u, not %zu: the message is formatted by msvcrt, which has no z.
        const unsigned length = static_cast<unsigned>(peer.size());
        int failures = 0;
        failures += TAQUIL_DEBUG(name, "TAQUIL_DEBUG %s at %d\n", peer.c_str(), __LINE__) != TAQUIL_OK;
        failures += TAQUIL_TRACE(name, "TAQUIL_TRACE %s at %d\n", peer.c_str(), __LINE__) != TAQUIL_OK;
        failures += TAQUIL_INFO(name, "TAQUIL_INFO %s at %d\n", peer.c_str(), __LINE__) != TAQUIL_OK;
        failures += TAQUIL_WARN(name, "TAQUIL_WARN %s at %d\n", peer.c_str(), __LINE__) != TAQUIL_OK;
        failures += TAQUIL_ERROR(name, "TAQUIL_ERROR %s at %d\n", peer.c_str(), __LINE__) != TAQUIL_OK;
        failures += TAQUIL_FATAL(name, "TAQUIL_FATAL %s at %d\n", peer.c_str(), __LINE__) != TAQUIL_OK;
        failures += taquil_debug(name, "a/debug.cpp", 6, "taquil_debug %u\n", length) != TAQUIL_OK;
        failures += taquil_trace(name, "a/trace.cpp", 5, "taquil_trace %u\n", length) != TAQUIL_OK;
        failures += taquil_info(name, "a/info.cpp", 4, "taquil_info %u\n", length) != TAQUIL_OK;
        failures += taquil_warn(name, "a/warn.cpp", 3, "taquil_warn %u\n", length) != TAQUIL_OK;
        failures += taquil_error(name, "a/error.cpp", 2, "taquil_error %u\n", length) != TAQUIL_OK;
        failures += taquil_fatal(name, "a/fatal.cpp", 1, "taquil_fatal %u\n", length) != TAQUIL_OK;
        failures += taquil_info(nullptr, "a/info.cpp", 4, "no channel\n") != TAQUIL_NULL_ARGUMENT;
        return failures;
    }

private:
    std::string channel_;
};

}  // namespace host

int main() {
    host::Session session("cxx-client");
    return session.Open("logs/client") + session.Report("10.0.0.7:502");
}
