// The one error type of auhost: a message for the user, shown as one line on stderr.
#pragma once

#include <stdexcept>
#include <string>

namespace auhost
{

class Failure : public std::runtime_error
{
public:
    explicit Failure(const std::string& message) : std::runtime_error(message) {}
};

} // namespace auhost
