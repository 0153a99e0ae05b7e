#pragma once
// saltiro --doctor: what the sensor's set-up depends on, checked one by one, with the fix for
// each fault. Reads the system's files only, under a root that tests replace with a fixture
// tree ($SALTIRO_SYSTEM_ROOT: its sys/, proc/, dev/, etc/ and lib/ stand for the system's).

#include <iosfwd>
#include <string>

#include "sensor/config_choice.h"

std::string DoctorRootFromEnvironment();

// Writes the report to `out`; returns 0 when nothing is wrong, 1 otherwise.
int WriteDoctorReport(const ConfigChoice& choice, const std::string& systemRoot,
                      const std::string& programFolder, std::ostream& out);

// The report on the standard output for the program in its own folder.
int RunDoctor(const ConfigChoice& choice, const std::string& systemRoot);
