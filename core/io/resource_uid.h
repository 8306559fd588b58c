#pragma once

// ResourceUID: the process-wide table from resource UIDs to paths. A UID is a signed 64-bit
// number that names a resource file whatever its path; its text form is "uid://" followed by
// the number in base 34 (digits a..y then 0..8). The table is filled from the UID cache file
// of the project data ("uid_cache.bin") and through the script interface; the engine's own
// users only read it. One recursive lock guards the table and the random source; the text
// conversions touch no shared state.

#include "core/object/object.h"
#include "core/os/mutex.h"
#include "core/string/ustring.h"
#include "core/templates/hash_map.h"

class ResourceUID : public Object {
	NMCLASS(ResourceUID, Object);

public:
	typedef int64_t ID;
	static constexpr ID INVALID_ID = -1;

	/// "uid://" and the base-34 digits; "uid://<invalid>" for a negative UID.
	static String id_to_text(ID p_id);
	/// The UID of a "uid://" text (top bit cleared; long texts wrap), or INVALID_ID.
	static ID text_to_id(const String &p_text);

	/// A random UID not in the table (not added); INVALID_ID when no randomness is at hand.
	ID create_id();
	/// A UID made from the project name, the path and the file's MD5; the same on every
	/// machine for the same inputs, unless the table holds it (then the next draws).
	ID create_id_for_path(const String &p_path);
	bool has_id(ID p_id) const;
	void add_id(ID p_id, const String &p_path);
	void set_id(ID p_id, const String &p_path);
	String get_id_path(ID p_id) const;
	void remove_id(ID p_id);

	static String uid_to_path(const String &p_uid);
	static String path_to_uid(const String &p_path);
	static String ensure_path(const String &p_uid_or_path);

	/// The project data folder joined with "uid_cache.bin".
	static String get_cache_file();
	/// Fills the table from the cache file (ERR_CANT_OPEN, table untouched, when it is absent).
	Error load_from_cache(bool p_reset);
	/// The same from a file of the caller's choice.
	Error load_from_cache_file(const String &p_path, bool p_reset);

	static ResourceUID *get_singleton() { return singleton; }

	ResourceUID();
	~ResourceUID() override;

protected:
	static void _bind_methods();

	// The script forms of the conversions, which scripts call on the singleton.
	String _id_to_text_bind(ID p_id) const;
	ID _text_to_id_bind(const String &p_text) const;

private:
	struct Cache {
		CharString cs;
	};

	struct Entropy;

	Entropy *entropy = nullptr;
	mutable Mutex mutex;
	HashMap<ID, Cache> unique_ids;

	static inline ResourceUID *singleton = nullptr;
};
