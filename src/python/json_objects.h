#pragma once

#include <pybind11/pybind11.h>

#include <nlohmann/json.hpp>

// A JSON value as the Python object json.loads would make of its text:
// None, bool, int, float (the same double), str, list, dict in key order.
pybind11::object pythonObject(const nlohmann::ordered_json& value);
