// The doctor on this POSIX machine: the system's own roots, the port
// discovery's ports, and the user running the program.
#include <pwd.h>
#include <unistd.h>

#include "doctor/doctor.h"
#include "doctor/machine.h"

namespace tidewren::doctor {

namespace {

Account ThisAccount() {
  Account account;
  account.uid = ::getuid();
  const passwd* entry = ::getpwuid(account.uid);
  account.name = entry != nullptr ? entry->pw_name : std::to_string(account.uid);
  return account;
}

}  // namespace

std::vector<Finding> ExamineThisMachine() {
  Machine machine;
  machine.ports = ports::ListSerialPorts();
  machine.account = ThisAccount();
  machine.describePort = [](const std::string& file) { return ports::DescribePort(file); };
  return ExamineMachine(machine);
}

}  // namespace tidewren::doctor
