#pragma once

// The start-up of a benchmark of reflected objects: the name and Variant tables, then the
// benchmark's classes (registered, and one instance of each made and freed, so that the names
// kept in function statics are made before the clean-up is registered and outlive it), and at
// exit the registry and the tables released in reverse order.
//
//   const bool ready = object_bench_start([] { register_and_warm<MyBenchClass>(); });

#include "core/object/class_db.h"
#include "core/string/core_string_names.h"
#include "core/string/string_name.h"
#include "core/variant/variant.h"

#include <cstdlib>

/// Registers T and makes and frees one instance by name.
template <typename T>
void register_and_warm() {
	ClassDB::register_class<T>();
	memdelete(ClassDB::instantiate(T::get_class_static()));
}

inline bool object_bench_start(void (*p_register_classes)()) {
	StringName::setup();
	Variant::register_types();
	CoreStringNames::get_singleton();
	p_register_classes();
	std::atexit([]() {
		ClassDB::cleanup();
		Variant::unregister_types();
		StringName::cleanup();
	});
	return true;
}
