#include "ui/environment.hpp"

#include <stdlib.h>

// The C runtime's _putenv_s changes its own copy of the environment and the process's, which
// SDL may read either of.
void setEnvironment(const char* name, const char* value) { _putenv_s(name, value); }

void setEnvironmentDefault(const char* name, const char* value) {
    if (getenv(name) == nullptr) _putenv_s(name, value);
}

// An empty value removes the variable.
void unsetEnvironment(const char* name) { _putenv_s(name, ""); }
