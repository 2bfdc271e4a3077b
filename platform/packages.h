#pragma once
// Windows package deployment, used to bring in the App Installer (and with it winget) when
// winget is missing. This system has no package deployment: the calls report that they cannot
// be done, and callers fall back to opening the program's web page. Tests put a stand-in in
// place to run the other branch.
#include <functional>
#include <string>

#include "platform/result.h"

namespace vellumar::platform {

// True when packages can be registered or added on this system.
bool package_deployment_available();

// Registers an installed package family by its family name; waits for the outcome.
[[nodiscard]] Result<void> register_package_family(const std::string& family_name);

// Adds a package from a file address ("file:///..."); waits for the outcome.
[[nodiscard]] Result<void> add_package_from_file(const std::string& file_url);

// While one exists, package deployment is available and both calls go to its functions.
class PackageDeploymentStandIn {
 public:
  using Call = std::function<Result<void>(const std::string& argument)>;
  PackageDeploymentStandIn(Call register_family, Call add_package);
  ~PackageDeploymentStandIn();
  PackageDeploymentStandIn(const PackageDeploymentStandIn&) = delete;
  PackageDeploymentStandIn& operator=(const PackageDeploymentStandIn&) = delete;

 private:
  friend Result<void> register_package_family(const std::string&);
  friend Result<void> add_package_from_file(const std::string&);
  Call register_family_;
  Call add_package_;
  PackageDeploymentStandIn* previous_;
};

}  // namespace vellumar::platform
