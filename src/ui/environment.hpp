#pragma once

// The process's environment, which SDL reads its settings from, each system's calls in a file of
// its own.

// Sets the variable `name` to `value`.
void setEnvironment(const char* name, const char* value);
// Sets the variable `name` to `value`, unless it is set already.
void setEnvironmentDefault(const char* name, const char* value);
// Removes the variable `name`, if it is set.
void unsetEnvironment(const char* name);
