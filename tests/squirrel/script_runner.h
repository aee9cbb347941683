// Runs script text on a fresh machine and returns everything it printed, error reports included.
#pragma once

#include <string>

std::string RunScriptText(const std::string& source, const std::string& name);
std::string ReadFileText(const std::string& path);
