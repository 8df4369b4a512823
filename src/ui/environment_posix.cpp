/*
 * The last argument of setenv decides whether a value already set is replaced.
 */
#include "ui/environment.hpp"

#include <stdlib.h>

void setEnvironment(const char* name, const char* value) { setenv(name, value, 1); }

void setEnvironmentDefault(const char* name, const char* value) { setenv(name, value, 0); }

void unsetEnvironment(const char* name) { unsetenv(name); }
