#pragma once

// Helpers for the project settings tests. SettingsScope makes a fresh settings singleton (with
// the built-in table) and destroys it at the end of the scope. FeatureOS is a TestOS that
// answers the feature tags the test lists as its own and has no application bundle. CountingCall counts the calls it gets,
// for signals. The settings of a scope declare no built-in input actions unless the test
// installs `ProjectSettings::service_hooks.get_builtin_actions` first.

#include "core/config/project_settings.h"
#include "core/os/memory.h"
#include "core/templates/hash_set.h"
#include "core/variant/callable.h"
#include "tests/core/os/os_test_helpers.h"

class SettingsScope {
public:
	SettingsScope() :
			settings(memnew(ProjectSettings)) {}
	~SettingsScope() { memdelete(settings); }
	SettingsScope(const SettingsScope &) = delete;
	SettingsScope &operator=(const SettingsScope &) = delete;

	ProjectSettings *operator->() const { return settings; }
	ProjectSettings &operator*() const { return *settings; }

	ProjectSettings *settings;
};

class FeatureOS : public TestOS {
public:
	HashSet<String> features;
	// No application bundle unless the test names one, as on this platform.
	String bundle_dir;

	String get_bundle_resource_dir() const override { return bundle_dir; }

protected:
	bool _check_internal_feature_support(const String &p_feature) const override { return features.has(p_feature); }
};

class CountingCall : public CallableCustom {
public:
	explicit CountingCall(int *p_counter) :
			counter(p_counter) {}
	uint32_t hash() const override { return 7; }
	String get_as_text() const override { return "CountingCall"; }
	CompareEqualFunc get_compare_equal_func() const override { return &_equal; }
	CompareLessFunc get_compare_less_func() const override { return &_less; }
	ObjectID get_object() const override { return ObjectID(); }
	bool is_valid() const override { return true; }
	void call(const Variant **, int, Variant &r_return_value, Callable::CallError &r_call_error) const override {
		(*counter)++;
		r_return_value = Variant();
		r_call_error.error = Callable::CallError::CALL_OK;
	}

private:
	static bool _equal(const CallableCustom *p_a, const CallableCustom *p_b) { return p_a == p_b; }
	static bool _less(const CallableCustom *p_a, const CallableCustom *p_b) { return p_a < p_b; }
	int *counter;
};
