/*
 * Saves resources through ResourceSaver and checks what ends up on disk, which saver gets the
 * work, where the resource's path stands during and after a save, and what a refused call reports.
 * RecordingSaver is a format that writes nothing: it gives the answers a test has set in it and
 * keeps what the last save was handed, so the test sees the call from the saver's side.
 * ResourceSaver is used through static calls and keeps one list of savers in order, so tests that
 * add savers remove them again. The last test calls savers directly, without that list.
 */
#include "core/io/resource_saver.h"

#include "core/io/resource_uid.h"
#include "tests/core/io/resource_test_helpers.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

namespace {

// A saver that accepts resources for its extensions and records what it was given.
class RecordingSaver : public ResourceFormatSaver {
public:
	Vector<String> extensions;
	// Returned by every save(). Anything but OK makes ResourceSaver go on to the next saver that
	// accepts the resource and the path.
	Error answer = OK;
	int saves = 0;
	// The path the resource itself had while save() ran, which is not always the target path. It
	// is how the effect of FLAG_CHANGE_PATH becomes visible.
	String path_during_save;
	uint32_t flags_seen = 0;
	// Starts as the answer the base class gives, so a saver left alone passes a UID on to the next
	// one.
	Error uid_answer = ERR_FILE_UNRECOGNIZED;
	int uid_calls = 0;

	// Accepts any resource that is not null, which leaves the choice between savers to the
	// extension alone.
	bool recognize(const Ref<Resource> &p_resource) const override { return p_resource.is_valid(); }
	void get_recognized_extensions(const Ref<Resource> &p_resource, List<String> *p_extensions) const override {
		(void)p_resource;
		for (const String &E : extensions) {
			p_extensions->push_back(E);
		}
	}
	Error save(const Ref<Resource> &p_resource, const String &p_path, uint32_t p_flags) override {
		(void)p_path;
		saves++;
		// Has to be read here: once ResourceSaver::save() has returned, the resource may have its
		// former path back.
		path_during_save = p_resource->get_path();
		flags_seen = p_flags;
		return answer;
	}
	Error set_uid(const String &p_path, int64_t p_uid) override {
		(void)p_path;
		(void)p_uid;
		uid_calls++;
		return uid_answer;
	}
};

} // namespace

class ResourceSaverTest : public ResourceSystemTest {};

// Covers both ways a resource inside another is stored: `child` has a path and is written as a
// reference to its own file, while `always` has none and is written into the sample's file.
TEST_F(ResourceSaverTest, SavedFilesLoadBack) {
	const Ref<ResourceSample> child = make_resource_sample(1, "child");
	const String child_path = save_sample(child, "child.smp");
	// Must come before the sample is saved: the path is what makes the child external.
	child->set_path(child_path);
	const Ref<ResourceSample> sample = make_resource_sample(7, String::utf8("ünï"));
	sample->items = Array{ 1, "two", 3.5 };
	sample->table["k"] = Vector3(1, 2, 3);
	sample->child = child;
	sample->always = make_resource_sample(9); // Built in: written inside.
	const String path = save_sample(sample, "sample.smp");

	// Ignoring the cache makes the loader read the file, so the checks can't pass on an object
	// that was merely still in memory.
	const Ref<ResourceSample> back = ResourceLoader::load(path, "", ResourceFormatLoader::CACHE_MODE_IGNORE);
	ASSERT_TRUE(back.is_valid());
	EXPECT_EQ(back->value, 7);
	EXPECT_EQ(back->text, String::utf8("ünï"));
	EXPECT_EQ(back->items, sample->items);
	EXPECT_EQ(Vector3(back->table["k"]), Vector3(1, 2, 3));
	EXPECT_EQ(back->child, child); // External: the cached object.
	ASSERT_TRUE(back->always.is_valid());
	EXPECT_EQ(Ref<ResourceSample>(back->always)->value, 9);
}

TEST_F(ResourceSaverTest, AFailedSaveLeavesTheGoodFile) {
	const String path = save_sample(make_resource_sample(1, "good"), "kept.smp");
	const std::string good = read_file(dir / "kept.smp");
	// Without this, two failed reads would compare as equal below and the test would pass on
	// nothing.
	ASSERT_FALSE(good.empty());

	saver->fail_half_way = true;
	EXPECT_EQ(ResourceSaver::save(make_resource_sample(2, "a much longer text that would be cut"), path), ERR_FILE_CANT_WRITE);
	EXPECT_EQ(read_file(dir / "kept.smp"), good);
	// No temporary file is left beside it.
	size_t entries = 0;
	// The test put one file, kept.smp, into this folder, so a count of 2 would mean the failed
	// save left something behind.
	for (const auto &entry : std::filesystem::directory_iterator(dir.path)) {
		(void)entry;
		entries++;
	}
	EXPECT_EQ(entries, 1u);

	// A folder that does not exist: nothing is written.
	EXPECT_NE(ResourceSaver::save(make_resource_sample(3), dir.str("no/such/folder.smp")), OK);
}

// The failing saver is added first on purpose: only then does each successful save show that
// ResourceSaver went past a failure to the next saver.
TEST_F(ResourceSaverTest, ChoosingTheSaver) {
	Ref<RecordingSaver> failing;
	failing.instantiate();
	failing->extensions = { "rec" };
	failing->answer = ERR_FILE_CORRUPT;
	Ref<RecordingSaver> working;
	working.instantiate();
	working->extensions = { "REC" };
	ResourceSaver::add_resource_format_saver(failing);
	ResourceSaver::add_resource_format_saver(working);

	const Ref<ResourceSample> sample = make_resource_sample(1);
	// Differs from the targets used below, so a recorded path tells whether the resource was moved
	// for the save.
	sample->set_path("res://before.tres");

	// Every accepting saver is tried until one succeeds; flags reach it unchanged.
	EXPECT_EQ(ResourceSaver::save(sample, "res://x.Rec", ResourceSaver::FLAG_COMPRESS), OK);
	// One call each: the first saver answered ERR_FILE_CORRUPT, then the second was asked and
	// answered OK.
	EXPECT_EQ(failing->saves, 1);
	EXPECT_EQ(working->saves, 1);
	EXPECT_EQ(working->flags_seen, uint32_t(ResourceSaver::FLAG_COMPRESS));
	EXPECT_EQ(utf8_of(working->path_during_save), "res://before.tres");

	// With FLAG_CHANGE_PATH the resource has the target path during the save only.
	EXPECT_EQ(ResourceSaver::save(sample, "res://moved.rec", ResourceSaver::FLAG_CHANGE_PATH), OK);
	EXPECT_EQ(utf8_of(working->path_during_save), "res://moved.rec");
	EXPECT_EQ(utf8_of(sample->get_path()), "res://before.tres");

	// No saver for the extension, or all failing.
	EXPECT_EQ(ResourceSaver::save(sample, "res://x.other"), ERR_FILE_UNRECOGNIZED);
	// Now the savers fail with different errors, ERR_FILE_CORRUPT and then ERR_FILE_CANT_WRITE.
	// The caller gets the one from the last saver tried.
	working->answer = ERR_FILE_CANT_WRITE;
	EXPECT_EQ(ResourceSaver::save(sample, "res://x.rec"), ERR_FILE_CANT_WRITE);
	// Every saver failed: the resource keeps the path it had, not the target's.
	EXPECT_EQ(ResourceSaver::save(sample, "res://x.rec", ResourceSaver::FLAG_CHANGE_PATH), ERR_FILE_CANT_WRITE);
	EXPECT_EQ(utf8_of(sample->get_path()), "res://before.tres");

	// An empty path: the resource's own.
	working->answer = OK;
	// The extension matters here: with no target given, this path also decides which saver is
	// picked.
	sample->set_path("res://own.rec");
	EXPECT_EQ(ResourceSaver::save(sample), OK);

	// Extensions of every saver, in order, duplicates kept.
	List<String> extensions;
	ResourceSaver::get_recognized_extensions(sample, &extensions);
	std::vector<std::string> names;
	for (const String &E : extensions) {
		names.push_back(utf8_of(E));
	}
	// "smp" stands first because its saver was in the list before this test added two. The texts
	// come through as the savers spell them, not folded to one case.
	EXPECT_EQ(names, (std::vector<std::string>{ "smp", "rec", "REC" }));

	// UIDs go to the savers in order until one takes it.
	working->uid_answer = OK;
	EXPECT_EQ(ResourceSaver::set_uid("res://x.rec", 34), OK);
	// Asked once and passed over, as its answer is still ERR_FILE_UNRECOGNIZED.
	EXPECT_EQ(failing->uid_calls, 1);
	EXPECT_EQ(working->uid_calls, 1);

	ResourceSaver::remove_resource_format_saver(failing);
	ResourceSaver::remove_resource_format_saver(working);
}

// ErrorCapture::last() is the latest report, so each check of a text has to follow its call before
// another call reports something.
TEST_F(ResourceSaverTest, Refusals) {
	ErrorCapture ec;
	EXPECT_EQ(ResourceSaver::save(Ref<Resource>(), "res://a.smp"), ERR_INVALID_PARAMETER);
	EXPECT_EQ(ec.last().error, "Condition \"p_resource.is_null()\" is true. Returning: ERR_INVALID_PARAMETER");
	EXPECT_EQ(ec.last().message, "Can't save empty resource to path 'res://a.smp'.");
	EXPECT_EQ(ResourceSaver::save(make_resource_sample(1), ""), ERR_INVALID_PARAMETER);
	EXPECT_EQ(ec.last().error, "Condition \"path.is_empty()\" is true. Returning: ERR_INVALID_PARAMETER");
	EXPECT_EQ(ec.last().message, "Can't save resource to empty path. Provide non-empty path or a Resource with non-empty resource_path.");
	EXPECT_EQ(ResourceSaver::set_uid("", 1), ERR_INVALID_PARAMETER);
	EXPECT_EQ(ec.last().message, "Can't update UID to empty path. Provide non-empty path.");
	List<String> extensions;
	ResourceSaver::get_recognized_extensions(Ref<Resource>(), &extensions);
	EXPECT_EQ(ec.last().message, "It's not a reference to a valid Resource object.");
	ResourceSaver::add_resource_format_saver(Ref<ResourceFormatSaver>());
	EXPECT_EQ(ec.last().message, "It's not a reference to a valid ResourceFormatSaver object.");

	// Never added, so the search for it runs to the end of the list, which is the condition
	// reported.
	Ref<RecordingSaver> stranger;
	stranger.instantiate();
	ResourceSaver::remove_resource_format_saver(stranger);
	EXPECT_EQ(ec.last().error, "Condition \"i >= saver_count\" is true.");

	const int base = ResourceSaver::get_saver_count();
	Vector<Ref<ResourceFormatSaver>> added;
	// Fills exactly the places that are left, so the next add is the first one over the limit.
	for (int i = base; i < ResourceSaver::MAX_SAVERS; i++) {
		Ref<ResourceFormatSaver> s;
		s.instantiate();
		ResourceSaver::add_resource_format_saver(s, true);
		// Kept because a saver is removed by its reference.
		added.push_back(s);
	}
	ResourceSaver::add_resource_format_saver(stranger);
	EXPECT_EQ(ec.last().error, "Condition \"saver_count >= MAX_SAVERS\" is true.");
	for (const Ref<ResourceFormatSaver> &s : added) {
		ResourceSaver::remove_resource_format_saver(s);
	}
	// Only the savers in `added` were removed, so reaching `base` again also shows that the
	// refused one never got in.
	EXPECT_EQ(ResourceSaver::get_saver_count(), base);
	EXPECT_EQ(ResourceSaver::get_resource_id_for_path("res://a", true), ResourceUID::INVALID_ID);
}

TEST_F(ResourceSaverTest, BaseSaverDefaults) {
	Ref<ResourceFormatSaver> base;
	base.instantiate();
	const Ref<ResourceSample> sample = make_resource_sample(1);
	EXPECT_EQ(base->save(sample, "res://a.smp", 0), ERR_METHOD_NOT_FOUND);
	EXPECT_EQ(base->set_uid("res://a.smp", 1), ERR_FILE_UNRECOGNIZED);
	EXPECT_FALSE(base->recognize(sample));
	EXPECT_FALSE(base->recognize_path(sample, "res://a.smp"));

	// RecordingSaver doesn't override recognize_path(), so these calls show the base version
	// working from the extensions a saver lists.
	Ref<RecordingSaver> listed;
	listed.instantiate();
	listed->extensions = { "png" };
	EXPECT_TRUE(listed->recognize_path(sample, "res://a.PNG"));
	// There is no dot in this path, so "png" is a file name here and not an extension.
	EXPECT_FALSE(listed->recognize_path(sample, "res://png"));
	listed->extensions = { "" };
	EXPECT_TRUE(listed->recognize_path(sample, "res://noext"));
}
