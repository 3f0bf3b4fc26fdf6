#include "platform/forwarding_platform.h"

#include <cstdlib>

namespace zarn {

ForwardingPlatform::ForwardingPlatform(Platform& inner)
    : files_(inner), process_(inner), places_(inner), shell_(inner) {}

ForwardingPlatform::ForwardingPlatform(std::unique_ptr<Platform> inner)
    : owned_(std::move(inner)),
      files_(*owned_),
      process_(*owned_),
      places_(*owned_),
      shell_(*owned_) {}

ForwardingPlatform::ForwardingPlatform(Platform& inner, std::unique_ptr<Shell> shell)
    : ownedShell_(std::move(shell)),
      files_(inner),
      process_(inner),
      places_(inner),
      shell_(*ownedShell_) {}

ForwardingPlatform::~ForwardingPlatform() = default;

void ForwardingPlatform::endProcess(ExitReason reason) {
    process_.endProcess(reason);
    // Only an inner platform that broke its promise gets here.
    std::_Exit(process_.exitCode(reason));
}

}  // namespace zarn
