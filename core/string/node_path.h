#pragma once

// NodePath: the parsed path to a node and optionally to a property of it, as in
// "/root/Player/Sprite:position:x": interned node names, interned sub-names and an absolute
// flag. Copies share one reference-counted record (null for the empty path); the operations
// that change a path first give it a record of its own. Values sharing a record may be copied,
// read and released from any thread; the record's caches (hash, joined names) are filled
// lazily without a lock and published atomically.

#include "core/string/string_name.h"
#include "core/templates/vector.h"

#include <atomic>

class NodePath {
public:
	_FORCE_INLINE_ NodePath() {}
	/// Parses "a/b:c" text; a malformed sub-name part ("a::b") is reported and gives the empty path.
	NodePath(const String &p_path);
	NodePath(const char *p_path) :
			NodePath(String(p_path)) {}
	/// A path of these names; the empty path when there are none and it is not absolute.
	NodePath(const Vector<StringName> &p_path, bool p_absolute);
	NodePath(const Vector<StringName> &p_path, const Vector<StringName> &p_subpath, bool p_absolute);
	NodePath(const NodePath &p_path);
	_FORCE_INLINE_ NodePath(NodePath &&p_path) :
			data(p_path.data) {
		p_path.data = nullptr;
	}
	NodePath &operator=(const NodePath &p_path);
	NodePath &operator=(NodePath &&p_path);
	~NodePath();

	_FORCE_INLINE_ bool is_empty() const { return data == nullptr; }
	bool is_absolute() const;

	int get_name_count() const;
	/// The name at an index; reported (empty name) on the empty path or outside the list.
	StringName get_name(int p_idx) const;
	int get_subname_count() const;
	StringName get_subname(int p_idx) const;
	Vector<StringName> get_names() const;
	Vector<StringName> get_subnames() const;
	/// The names joined by "/" (never a leading "/"), cached in the record.
	StringName get_concatenated_names() const;
	/// The sub-names joined by ":" (no leading ":"), cached in the record.
	StringName get_concatenated_subnames() const;

	/// The text form: "/" when absolute, names joined by "/", ":" before each sub-name.
	operator String() const;

	/// The names and sub-names as one sequence, cut from p_begin to p_end (negative counts from
	/// the end); absolute only when this path is and p_begin is 0.
	NodePath slice(int p_begin, int p_end = INT32_MAX) const;
	/// The relative path from this absolute path to another absolute path ("." when the same).
	NodePath rel_path_to(const NodePath &p_np) const;
	/// The names joined into one leading sub-name: Node/Child:prop becomes :Node/Child:prop.
	NodePath get_as_property_path() const;
	/// Drops "." names and cancels each name followed by "..".
	void simplify();
	NodePath simplified() const;
	/// Puts "." in front of the first name unless it is already ".".
	void prepend_period();

	/// XOR of the names' and sub-names' hashes (1 more for absolute paths); 0 for the empty path.
	uint32_t hash() const;

	bool operator==(const NodePath &p_path) const;
	bool operator!=(const NodePath &p_path) const { return !(*this == p_path); }

private:
	// A lazily computed name. Null until a reader publishes its result with a compare-exchange
	// from null; then holds one reference on that record until the path record dies.
	class _NameCache {
	public:
		StringName get() const;
		// Publishes p_name unless another reader already did; both results are the same text.
		void publish(const StringName &p_name);
		void clear();
		~_NameCache() { clear(); }

	private:
		std::atomic<StringName::_Data *> record{ nullptr };
	};

	struct PathData {
		SafeRefCount refcount;
		Vector<StringName> path;
		Vector<StringName> subpath;
		_NameCache joined_names;
		_NameCache joined_subnames;
		bool absolute = false;
		// The hash: stored first, then `hash_valid` set with release order, so a reader that
		// sees the flag sees the value.
		std::atomic<bool> hash_valid{ false };
		std::atomic<uint32_t> hash_value{ 0 };
	};

	PathData *data = nullptr;

	void unref();
	// Gives this path a record of its own before a change (copies a shared record).
	void _make_unique();
	void _update_hash_cache() const;
	static StringName _join(const Vector<StringName> &p_names, const char *p_separator);
};

template <>
struct is_zero_constructible<NodePath> : std::true_type {};
