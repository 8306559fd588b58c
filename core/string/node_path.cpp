/*
 * Parses, joins, compares and rewrites node paths held in a shared, reference-counted record. The
 * constructors leave the record null when there is no name, sub-name or leading slash, so a null
 * pointer is the only form of the empty path. Joined names and the hash are worked out on first
 * request and kept in the record, where other copies find them. simplify and prepend_period call
 * _make_unique, edit the names, then drop the caches the edit made stale.
 */
#include "core/string/node_path.h"

#include "core/errors/error_macros.h"
#include "core/os/memory.h"

/*************************************************************************/
/*  Lazily published names                                               */
/*************************************************************************/

StringName NodePath::_NameCache::get() const {
	StringName result;
	StringName::_Data *d = record.load(std::memory_order_acquire);
	// The cache's own reference keeps the count above zero while the path record lives.
	if (d && d->refcount.ref()) {
		result._data = d;
	}
	return result;
}

// Takes the cache's reference before the pointer becomes visible, so a reader in get cannot meet a
// record whose count has already dropped to zero. A name without a record is not cached.
void NodePath::_NameCache::publish(const StringName &p_name) {
	StringName::_Data *d = p_name._data;
	if (!d || !d->refcount.ref()) {
		return;
	}
	StringName::_Data *expected = nullptr;
	if (!record.compare_exchange_strong(expected, d, std::memory_order_acq_rel, std::memory_order_acquire)) {
		// Another reader was first. Release the reference taken for the cache.
		StringName extra;
		extra._data = d;
	}
}

void NodePath::_NameCache::clear() {
	StringName::_Data *d = record.exchange(nullptr, std::memory_order_acq_rel);
	if (d) {
		StringName released;
		released._data = d; // Its destructor drops the cache's reference.
	}
}

/*************************************************************************/
/*  Records                                                              */
/*************************************************************************/

NodePath::NodePath(const Vector<StringName> &p_path, bool p_absolute) {
	if (p_path.is_empty() && !p_absolute) {
		return;
	}
	data = memnew(PathData);
	data->refcount.init();
	data->absolute = p_absolute;
	data->path = p_path;
}

NodePath::NodePath(const Vector<StringName> &p_path, const Vector<StringName> &p_subpath, bool p_absolute) {
	if (p_path.is_empty() && p_subpath.is_empty() && !p_absolute) {
		return;
	}
	data = memnew(PathData);
	data->refcount.init();
	data->absolute = p_absolute;
	data->path = p_path;
	data->subpath = p_subpath;
}

NodePath::NodePath(const NodePath &p_path) {
	if (p_path.data && p_path.data->refcount.ref()) {
		data = p_path.data;
	}
}

// The self-assignment check comes first because unref could delete the only record before it is
// copied. Two paths that share a record need no such check: the source's own reference keeps it
// alive.
NodePath &NodePath::operator=(const NodePath &p_path) {
	if (this == &p_path) {
		return *this;
	}
	unref();
	if (p_path.data && p_path.data->refcount.ref()) {
		data = p_path.data;
	}
	return *this;
}

NodePath &NodePath::operator=(NodePath &&p_path) {
	if (this != &p_path) {
		unref();
		data = p_path.data;
		p_path.data = nullptr;
	}
	return *this;
}

NodePath::~NodePath() {
	unref();
}

void NodePath::unref() {
	if (data && data->refcount.unref()) {
		memdelete(data);
	}
	data = nullptr;
}

// A count of one means no other path sees the record, so it is edited in place with its caches
// still filled; callers must clear those themselves. The copy is finished before unref, which may
// delete the old record.
void NodePath::_make_unique() {
	if (!data || data->refcount.get() <= 1) {
		return;
	}
	PathData *copy = memnew(PathData);
	copy->refcount.init();
	copy->absolute = data->absolute;
	copy->path = data->path;
	copy->subpath = data->subpath;
	unref();
	data = copy;
}

/*************************************************************************/
/*  Parsing                                                              */
/*************************************************************************/

NodePath::NodePath(const String &p_path) {
	if (p_path.is_empty()) {
		return;
	}
	const char32_t *chars = p_path.get_data();
	const int len = p_path.length();
	const bool absolute = chars[0] == '/';

	// Everything after the first colon is sub-names, so a slash there belongs to the sub-name:
	// "a/b:c/d:e" gives the names a, b and the sub-names c/d, e.
	const int first_colon = p_path.find_char(':');
	const int node_end = first_colon == -1 ? len : first_colon;
	Vector<StringName> subpath;
	if (node_end < len) {
		// Sub-names: pieces between ":" and at the end; only the last piece may be empty.
		int from = node_end + 1;
		// Runs one step past the last character so that the end of the text closes the last piece.
		// "a:" ends on an empty piece, which is ignored; "a::b" meets a colon where a piece should
		// start and fails while data is still null.
		for (int i = from; i <= len; i++) {
			if (i < len && chars[i] != ':') {
				continue;
			}
			if (i == from) {
				if (i == len) {
					break;
				}
				FAIL_ALWAYS_MSG(String("Invalid NodePath '") + p_path + "'.");
			}
			subpath.push_back(StringName(p_path.substr(from, i - from)));
			from = i + 1;
		}
	}

	Vector<StringName> path;
	int from = absolute ? 1 : 0;
	for (int i = from; i <= node_end; i++) {
		if (i < node_end && chars[i] != '/') {
			continue;
		}
		if (i > from) {
			path.push_back(StringName(p_path.substr(from, i - from)));
		}
		from = i + 1;
	}

	// Text such as ":" gets here with nothing and stays the empty path, while "/" keeps a record
	// for its absolute flag.
	if (path.is_empty() && subpath.is_empty() && !absolute) {
		return;
	}
	data = memnew(PathData);
	data->refcount.init();
	data->absolute = absolute;
	data->subpath = subpath;
	data->path = path;
}

/*************************************************************************/
/*  Reading                                                              */
/*************************************************************************/

bool NodePath::is_absolute() const {
	return data && data->absolute;
}

int NodePath::get_name_count() const {
	return data ? int(data->path.size()) : 0;
}

StringName NodePath::get_name(int p_idx) const {
	FAIL_IF_NULL_V(data, StringName());
	FAIL_INDEX_V(p_idx, data->path.size(), StringName());
	return data->path.get(p_idx);
}

int NodePath::get_subname_count() const {
	return data ? int(data->subpath.size()) : 0;
}

StringName NodePath::get_subname(int p_idx) const {
	FAIL_IF_NULL_V(data, StringName());
	FAIL_INDEX_V(p_idx, data->subpath.size(), StringName());
	return data->subpath.get(p_idx);
}

Vector<StringName> NodePath::get_names() const {
	return data ? data->path : Vector<StringName>();
}

Vector<StringName> NodePath::get_subnames() const {
	return data ? data->subpath : Vector<StringName>();
}

StringName NodePath::_join(const Vector<StringName> &p_names, const char *p_separator) {
	String joined;
	for (int64_t i = 0; i < p_names.size(); i++) {
		if (i > 0) {
			joined += p_separator;
		}
		joined += String(p_names[i]);
	}
	return StringName(joined);
}

StringName NodePath::get_concatenated_names() const {
	FAIL_IF_NULL_V(data, StringName());
	// Two readers may both find nothing and join the names; interning gives them the same text,
	// and publish keeps the first. An empty result from get means "not joined yet", so the list is
	// tested as well.
	StringName cached = data->joined_names.get();
	if (cached.is_empty() && !data->path.is_empty()) {
		cached = _join(data->path, "/");
		data->joined_names.publish(cached);
	}
	return cached;
}

StringName NodePath::get_concatenated_subnames() const {
	FAIL_IF_NULL_V(data, StringName());
	StringName cached = data->joined_subnames.get();
	if (cached.is_empty() && !data->subpath.is_empty()) {
		cached = _join(data->subpath, ":");
		data->joined_subnames.publish(cached);
	}
	return cached;
}

NodePath::operator String() const {
	if (!data) {
		return String();
	}
	String text = data->absolute ? String("/") : String();
	for (int64_t i = 0; i < data->path.size(); i++) {
		if (i > 0) {
			text += "/";
		}
		text += String(data->path.get(i));
	}
	for (int64_t i = 0; i < data->subpath.size(); i++) {
		text += ":";
		text += String(data->subpath.get(i));
	}
	return text;
}

/*************************************************************************/
/*  Hashing and equality                                                 */
/*************************************************************************/

void NodePath::_update_hash_cache() const {
	// XOR ignores order and cancels pairs: "a/b" and "b/a" hash alike, so equal hashes do not
	// prove equal paths and operator== must decide. Readers racing here store the same value.
	uint32_t h = data->absolute ? 1 : 0;
	for (const StringName &name : data->path) {
		h ^= name.hash();
	}
	for (const StringName &name : data->subpath) {
		h ^= name.hash();
	}
	data->hash_value.store(h, std::memory_order_relaxed);
	data->hash_valid.store(true, std::memory_order_release);
}

uint32_t NodePath::hash() const {
	if (!data) {
		return 0;
	}
	if (!data->hash_valid.load(std::memory_order_acquire)) {
		_update_hash_cache();
	}
	return data->hash_value.load(std::memory_order_relaxed);
}

bool NodePath::operator==(const NodePath &p_path) const {
	// Settles copies that share a record and also two empty paths, which are both null.
	if (data == p_path.data) {
		return true;
	}
	if (!data || !p_path.data) {
		return false;
	}
	if (data->absolute != p_path.data->absolute) {
		return false;
	}
	const int64_t path_size = data->path.size();
	const int64_t subpath_size = data->subpath.size();
	if (path_size != p_path.data->path.size() || subpath_size != p_path.data->subpath.size()) {
		return false;
	}
	const StringName *names = data->path.ptr();
	const StringName *other_names = p_path.data->path.ptr();
	for (int64_t i = 0; i < path_size; i++) {
		if (names[i] != other_names[i]) {
			return false;
		}
	}
	const StringName *subnames = data->subpath.ptr();
	const StringName *other_subnames = p_path.data->subpath.ptr();
	for (int64_t i = 0; i < subpath_size; i++) {
		if (subnames[i] != other_subnames[i]) {
			return false;
		}
	}
	return true;
}

/*************************************************************************/
/*  Derived paths                                                        */
/*************************************************************************/

NodePath NodePath::slice(int p_begin, int p_end) const {
	const int name_count = get_name_count();
	const int total = name_count + get_subname_count();
	// Clamping before adding total keeps each bound between 0 and total, and turns the default end
	// into total. For "/a/b:c:d", slice(1, -1) has total 4, begin 1 and end 3: the names give b,
	// the sub-names are cut from 0 to 1 and give c, and the result is the relative "b:c".
	int begin = CLAMP(p_begin, -total, total);
	if (begin < 0) {
		begin += total;
	}
	int end = CLAMP(p_end, -total, total);
	if (end < 0) {
		end += total;
	}
	const Vector<StringName> names = get_names().slice(begin, end);
	const Vector<StringName> subnames = get_subnames().slice(MAX(begin - name_count, 0), MAX(end - name_count, 0));
	return NodePath(names, subnames, is_absolute() && begin == 0);
}

// Counts the shared leading names, climbs once for each source name left, then walks down the
// target's remaining names. From "/root/a/b" to "/root/c:x" one name is shared, so two ".." and c
// give "../../c:x". The source's own sub-names play no part.
NodePath NodePath::rel_path_to(const NodePath &p_np) const {
	FAIL_IF_V(!is_absolute(), NodePath());
	FAIL_IF_V(!p_np.is_absolute(), NodePath());

	const Vector<StringName> src = get_names();
	const Vector<StringName> dst = p_np.get_names();
	const int64_t src_size = src.size();
	const int64_t dst_size = dst.size();
	int64_t common = 0;
	while (common < src_size && common < dst_size && src[common] == dst[common]) {
		common++;
	}

	Vector<StringName> relative;
	const StringName up("..");
	for (int64_t i = common; i < src_size; i++) {
		relative.push_back(up);
	}
	for (int64_t i = common; i < dst_size; i++) {
		relative.push_back(dst[i]);
	}
	if (relative.is_empty()) {
		relative.push_back(StringName("."));
	}
	return NodePath(relative, p_np.get_subnames(), false);
}

// A path with no node names is returned as it is. Otherwise the absolute flag is dropped:
// "/root/a:x" becomes ":root/a:x".
NodePath NodePath::get_as_property_path() const {
	if (!data || data->path.is_empty()) {
		return *this;
	}
	Vector<StringName> subnames;
	subnames.push_back(get_concatenated_names());
	subnames.append_array(data->subpath);
	return NodePath(Vector<StringName>(), subnames, false);
}

void NodePath::simplify() {
	if (!data) {
		return;
	}
	// Must come before the reference to path is taken, or the edits would land in a record that
	// other copies share.
	_make_unique();
	Vector<StringName> &path = data->path;
	int64_t i = 0;
	while (i < path.size() && path.size() > 1) {
		const String name = path.get(i);
		if (name == ".") {
			path.remove_at(i);
			continue;
		}
		if (i > 0 && name == "..") {
			const String previous = path.get(i - 1);
			// A ".." after another ".." has nothing to cancel and is kept, as in "../../a".
			if (previous != "." && previous != "..") {
				// Removing at i - 1 twice takes out the name and the ".." after it. In "a/b/../c"
				// i is 2; both go and i becomes 1, where c now stands. In "a/.." nothing is left,
				// so "." is put in to keep a node name.
				path.remove_at(i - 1);
				path.remove_at(i - 1);
				i--;
				if (path.is_empty()) {
					path.push_back(StringName("."));
					break;
				}
				continue;
			}
		}
		i++;
	}
	data->hash_valid.store(false, std::memory_order_relaxed);
	// The sub-names were not touched, so their joined text stays valid.
	data->joined_names.clear();
}

NodePath NodePath::simplified() const {
	NodePath copy = *this;
	copy.simplify();
	return copy;
}

void NodePath::prepend_period() {
	// Checked before _make_unique, so a path that needs no change keeps sharing its record.
	if (!data || data->path.is_empty() || data->path.get(0) == ".") {
		return;
	}
	_make_unique();
	data->path.insert(0, StringName("."));
	data->hash_valid.store(false, std::memory_order_relaxed);
	data->joined_names.clear();
}
