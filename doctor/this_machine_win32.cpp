// The doctor on Windows: the COM ports with what SetupAPI says of each (the
// name Device Manager shows, the driver, the USB ids). Windows tells who
// holds a port only to a program that opens it, which the doctor does not do.
#include "doctor/doctor.h"
#include "ports/serial_ports.h"

namespace tidewren::doctor {

namespace {

Finding PortFinding(const ports::SerialPort& port) {
  std::string text = port.path + (port.friendlyName.empty() ? " is a serial port" : " is " + port.friendlyName);
  if (port.usb) {
    text += ", USB " + port.usb->vendorId + ":" + port.usb->productId;
    if (!port.usb->driver.empty()) text += ", driver " + port.usb->driver;
  }
  return {port.path, "port", Verdict::kOk, text, ""};
}

}  // namespace

std::vector<Finding> ExamineThisMachine() {
  std::vector<Finding> findings;
  for (const ports::SerialPort& port : ports::ListSerialPorts()) findings.push_back(PortFinding(port));
  if (findings.empty()) {
    findings.push_back({"ports", "ports", Verdict::kProblem,
                        "there is no COM port on this machine: plug the cable in; if Device Manager then shows the "
                        "adapter under \"Other devices\", install its driver",
                        "devmgmt.msc"});
  }
  findings.push_back({"ports", "holders", Verdict::kNote,
                      "whether another program holds a COM port cannot be told without opening it, which the doctor "
                      "does not do; a port that is in use fails to open with \"access denied\"",
                      ""});
  return findings;
}

}  // namespace tidewren::doctor
