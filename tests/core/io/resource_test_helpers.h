#pragma once

// Helpers for the resource tests.
//
// ResourceSample (tests/core/io/resource_sample.h): a small resource class.
//
// SampleFormatLoader / SampleFormatSaver: a tiny text format (".smp") over FileAccess. A file
// holds one Variant text: a Dictionary with "class" and "props". A property that holds a
// resource with a file path is written as {"ext": path} and loaded back through
// ResourceLoader::load (so a file may depend on others, or on itself); other resources are
// written inline as {"sub": {...}}. The loader counts its loads, can sleep while loading and
// reports its progress; the saver writes through ResourceSaveFile and can be told to fail
// half-way.
//
// resource_report_seen: whether an ErrorCapture holds a report with a given text.
//
// ResourceSystemTest: a fixture with the POSIX file back ends, the resource classes and
// singletons registered, the sample loader and saver in the registries and a fresh folder;
// everything is removed again at the end, the cache included.

#include "core/io/missing_resource.h"
#include "core/io/resource.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_registration.h"
#include "core/io/resource_saver.h"
#include "core/object/class_db.h"
#include "core/object/method_bind_common.h"
#include "core/variant/array.h"
#include "core/variant/dictionary.h"
#include "core/variant/variant_parser.h"
#include "tests/core/io/io_test_helpers.h"
#include "tests/core/io/resource_sample.h"
#include "tests/test_utils.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

class SampleFormatLoader : public ResourceFormatLoader {
public:
	std::atomic<int> loads{ 0 };
	std::atomic<int> delay_ms{ 0 };

	void get_recognized_extensions(List<String> *p_extensions) const override { p_extensions->push_back("smp"); }
	bool handles_type(const String &p_type) const override { return ClassDB::is_parent_class(p_type, "Resource") || p_type == "ResourceSample"; }

	String get_resource_type(const String &p_path) const override {
		if (!recognize_path(p_path)) {
			return String();
		}
		Dictionary data;
		if (_read(p_path, data) != OK) {
			return String();
		}
		return data.get("class", String());
	}

	Ref<Resource> load(const String &p_path, const String &p_original_path, Error *r_error, bool p_use_sub_threads, float *r_progress, CacheMode p_cache_mode) override {
		(void)p_original_path;
		(void)p_use_sub_threads;
		loads++;
		ResourceLoader::set_progress(r_progress, 0.25f);
		if (delay_ms.load() > 0) {
			std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms.load()));
		}
		Dictionary data;
		const Error err = _read(p_path, data);
		if (err != OK) {
			if (r_error) {
				*r_error = err;
			}
			return Ref<Resource>();
		}
		const CacheMode sub_mode = p_cache_mode == CACHE_MODE_IGNORE_DEEP || p_cache_mode == CACHE_MODE_REPLACE_DEEP ? p_cache_mode : CACHE_MODE_REUSE;
		Error sub_error = OK;
		Ref<Resource> res = _decode_resource(data, sub_mode, sub_error);
		if (res.is_null() && r_error) {
			*r_error = sub_error != OK ? sub_error : ERR_FILE_CORRUPT;
		}
		ResourceLoader::set_progress(r_progress, 0.75f);
		return res;
	}

private:
	static Error _read(const String &p_path, Dictionary &r_data) {
		Error err = OK;
		const String text = FileAccess::get_file_as_string(p_path, &err);
		if (err != OK) {
			return err;
		}
		VariantParser::StreamString stream(text);
		Variant parsed;
		String error_text;
		int line = 0;
		if (VariantParser::parse(&stream, parsed, error_text, line) != OK || parsed.get_type() != Variant::DICTIONARY) {
			return ERR_FILE_CORRUPT;
		}
		r_data = parsed;
		return OK;
	}

	static Variant _decode_value(const Variant &p_value, CacheMode p_mode, Error &r_error) {
		if (p_value.get_type() != Variant::DICTIONARY) {
			return p_value;
		}
		const Dictionary d = p_value;
		if (d.has("ext")) {
			Error err = OK;
			const Ref<Resource> res = ResourceLoader::load(d["ext"], String(), p_mode, &err);
			if (err != OK) {
				r_error = err;
			}
			return Variant(res.ptr());
		}
		if (d.has("sub")) {
			const Ref<Resource> res = _decode_resource(d["sub"], p_mode, r_error);
			return Variant(res.ptr());
		}
		return p_value;
	}

	static Ref<Resource> _decode_resource(const Dictionary &p_data, CacheMode p_mode, Error &r_error) {
		const String cls = p_data.get("class", String());
		if (!ClassDB::is_parent_class(cls, "Resource") || !ClassDB::can_instantiate(cls)) {
			r_error = ERR_FILE_CORRUPT;
			return Ref<Resource>();
		}
		Ref<Resource> res(Object::cast_to<Resource>(ClassDB::instantiate(cls)));
		const Dictionary props = p_data.get("props", Dictionary());
		for (const Variant &key : props.keys()) {
			const Variant value = _decode_value(props[key], p_mode, r_error);
			if (r_error != OK) {
				return Ref<Resource>();
			}
			res->set(key, value);
		}
		return res;
	}
};

class SampleFormatSaver : public ResourceFormatSaver {
public:
	/// When set, the next save writes half its text and gives up.
	bool fail_half_way = false;

	bool recognize(const Ref<Resource> &p_resource) const override { return p_resource.is_valid(); }
	void get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions) const override {
		(void)p_resource;
		p_extensions->push_back("smp");
	}

	Error save(const Ref<Resource> &p_resource, const String &p_path, uint32_t p_flags) override {
		(void)p_flags;
		String text;
		VariantWriter::write_to_string(_encode_resource(p_resource, true), text);
		ResourceSaveFile out;
		const Error err = out.open(p_path);
		if (err != OK) {
			return err;
		}
		const CharString utf8 = text.utf8();
		if (fail_half_way) {
			fail_half_way = false;
			out.get_file()->store_buffer(reinterpret_cast<const uint8_t *>(utf8.get_data()), uint64_t(utf8.length() / 2));
			return ERR_FILE_CANT_WRITE;
		}
		if (!out.get_file()->store_buffer(reinterpret_cast<const uint8_t *>(utf8.get_data()), uint64_t(utf8.length()))) {
			return ERR_FILE_CANT_WRITE;
		}
		return out.commit();
	}

private:
	static Variant _encode_value(const Variant &p_value) {
		const Ref<Resource> res(p_value);
		if (res.is_null()) {
			return p_value;
		}
		Dictionary d;
		if (!res->is_built_in()) {
			d["ext"] = res->get_path();
		} else {
			d["sub"] = _encode_resource(res, false);
		}
		return d;
	}

	static Dictionary _encode_resource(const Ref<Resource> &p_resource, bool p_top) {
		(void)p_top;
		Dictionary data;
		data["class"] = p_resource->get_save_class();
		Dictionary props;
		List<PropertyInfo> list;
		p_resource->get_property_list(&list);
		for (const PropertyInfo &E : list) {
			if ((E.usage & PROPERTY_USAGE_STORAGE) && E.name != "script") {
				props[E.name] = _encode_value(p_resource->get(E.name));
			}
		}
		data["props"] = props;
		return data;
	}
};

/// Whether a captured report carried the text, as its error or its message (warnings and
/// plain failures use the first, reports with a message the second).
inline bool resource_report_seen(const ErrorCapture &p_capture, const std::string &p_text) {
	for (const ErrorCapture::Report &report : p_capture.reports()) {
		if (report.error == p_text || report.message == p_text) {
			return true;
		}
	}
	return false;
}

class ResourceSystemTest : public testing::Test {
protected:
	void SetUp() override {
		register_unix_file_access();
		register_resource_types();
		static const bool sample_registered = [] {
			ClassDB::register_class<ResourceSample>();
			return true;
		}();
		(void)sample_registered;
		loader.instantiate();
		saver.instantiate();
		ResourceLoader::add_resource_format_loader(loader);
		ResourceSaver::add_resource_format_saver(saver);
	}

	void TearDown() override {
		ResourceLoader::remove_resource_format_loader(loader);
		ResourceSaver::remove_resource_format_saver(saver);
		unregister_resource_types();
	}

	/// Saves the resource to `name` in the test's folder; the absolute path.
	String save_sample(const Ref<Resource> &p_resource, const std::string &p_name) {
		const String path = dir.str(p_name);
		EXPECT_EQ(ResourceSaver::save(p_resource, path), OK);
		return path;
	}

	TempDir dir;
	Ref<SampleFormatLoader> loader;
	Ref<SampleFormatSaver> saver;
};
