#include "core/math/a_star.h"
#include "core/math/a_star_grid_2d.h"

#include "core/extension/nmextension.h"
#include "core/object/property_info.h"
#include "core/object/type_info.h"
#include "core/variant/array.h"
#include "tests/core/object/script_doubles.h"
#include "tests/test_utils.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

// The path finders' cost hooks implemented by a faked extension class: the class record's
// lookup answers by name from a table and logs each lookup with its hash; the implementations
// read the instance data.

namespace {

struct AStarExtensionClass {
	std::map<std::string, NMExtensionClassCallVirtual> implementations;
	std::vector<std::pair<std::string, uint32_t>> lookups;
};

struct AStarExtensionInstance {
	int64_t excluded = -1; // The neighbour `_filter_neighbor` keeps out.
	int compute_calls = 0;
};

AStarExtensionInstance &a_star_ext_instance(NMExtensionClassInstancePtr p_instance) {
	return *static_cast<AStarExtensionInstance *>(p_instance);
}

NMExtensionClassCallVirtual a_star_ext_lookup(void *p_class, NMExtensionConstStringNamePtr p_name, uint32_t p_hash) {
	AStarExtensionClass &ext_class = *static_cast<AStarExtensionClass *>(p_class);
	const std::string name = utf8_of(*static_cast<const StringName *>(p_name));
	ext_class.lookups.emplace_back(name, p_hash);
	auto found = ext_class.implementations.find(name);
	return found == ext_class.implementations.end() ? nullptr : found->second;
}

// Graph points 1 and 2 are joined directly and through 3: the direct step costs 100, every
// other 1.
void a_star_ext_graph_compute_cost(NMExtensionClassInstancePtr p_instance, const NMExtensionConstTypePtr *p_args, NMExtensionTypePtr r_ret) {
	const int64_t from = *static_cast<const int64_t *>(p_args[0]);
	const int64_t to = *static_cast<const int64_t *>(p_args[1]);
	a_star_ext_instance(p_instance).compute_calls++;
	*static_cast<double *>(r_ret) = ((from == 1 && to == 2) || (from == 2 && to == 1)) ? 100.0 : 1.0;
}

void a_star_ext_graph_filter_neighbor(NMExtensionClassInstancePtr p_instance, const NMExtensionConstTypePtr *p_args, NMExtensionTypePtr r_ret) {
	*static_cast<bool *>(r_ret) = *static_cast<const int64_t *>(p_args[1]) == a_star_ext_instance(p_instance).excluded;
}

// Stepping onto grid cell (1, 0) costs 100, every other step 1.
void a_star_ext_grid_compute_cost(NMExtensionClassInstancePtr p_instance, const NMExtensionConstTypePtr *p_args, NMExtensionTypePtr r_ret) {
	a_star_ext_instance(p_instance).compute_calls++;
	*static_cast<double *>(r_ret) = *static_cast<const Vector2i *>(p_args[1]) == Vector2i(1, 0) ? 100.0 : 1.0;
}

// The hash an extension matches a hook by: a const virtual of two arguments of one type.
uint32_t a_star_ext_hook_hash(Variant::Type p_result, int32_t p_result_metadata, Variant::Type p_argument, int32_t p_argument_metadata) {
	MethodInfo info("hook");
	info.flags = METHOD_FLAG_VIRTUAL | METHOD_FLAG_CONST;
	info.return_value = PropertyInfo(p_result, "");
	info.return_metadata = p_result_metadata;
	for (int i = 0; i < 2; i++) {
		info.arguments.push_back(PropertyInfo(p_argument, ""));
		info.argument_metadata.push_back(p_argument_metadata);
	}
	return info.get_compatibility_hash();
}

using AStarExtLookups = std::vector<std::pair<std::string, uint32_t>>;

// Makes an object an instance of a faked extension class with the given implementations, and
// can give it a script whose `_compute_cost` is 1; both go again when this goes.
struct AStarFakeExtension {
	Object *object;
	AStarExtensionClass ext_class;
	ObjectNMExtension record;
	AStarExtensionInstance instance;

	AStarFakeExtension(Object *p_object, const std::map<std::string, NMExtensionClassCallVirtual> &p_implementations) :
		object(p_object) {
		ext_class.implementations = p_implementations;
		record.class_userdata = &ext_class;
		record.virtual_lookup_by_hash = &a_star_ext_lookup;
		object->_set_extension(&record, &instance);
	}
	~AStarFakeExtension() {
		object->set_script_instance(nullptr);
		object->_set_extension(nullptr, nullptr);
	}
	void attach_flat_cost_script() {
		Ref<PathScript> script;
		script.instantiate();
		TableScriptInstance *script_instance = memnew(TableScriptInstance(object, script));
		script_instance->methods["_compute_cost"] = { 2, Variant(1.0) };
		object->set_script_instance(script_instance);
	}
};

template <typename G, typename V>
void a_star_check_extension_hooks(const V &p_far) {
	const uint32_t cost_hash = a_star_ext_hook_hash(Variant::FLOAT, METADATA_REAL_IS_FLOAT, Variant::INT, METADATA_INT_IS_INT64);
	const uint32_t filter_hash = a_star_ext_hook_hash(Variant::BOOL, METADATA_NONE, Variant::INT, METADATA_INT_IS_INT64);
	ASSERT_NE(cost_hash, filter_hash);

	Ref<G> graph;
	graph.instantiate();
	graph->add_point(1, V());
	graph->add_point(2, p_far);
	graph->add_point(3, p_far * 0.5);
	graph->connect_points(1, 3);
	graph->connect_points(3, 2);
	graph->connect_points(1, 2);
	EXPECT_EQ(graph->get_id_path(1, 2), Vector<int64_t>({ 1, 2 }));

	AStarFakeExtension fake(graph.ptr(), { { "_compute_cost", &a_star_ext_graph_compute_cost }, { "_filter_neighbor", &a_star_ext_graph_filter_neighbor } });
	AStarExtensionInstance &instance = fake.instance;
	const AStarExtLookups &lookups = fake.ext_class.lookups;

	// The extension's costs take the detour; the estimate it lacks stays the distance, and
	// the filter is not looked up while it is off.
	EXPECT_EQ(graph->get_id_path(1, 2), Vector<int64_t>({ 1, 3, 2 }));
	EXPECT_GT(instance.compute_calls, 0);
	EXPECT_EQ(lookups, AStarExtLookups({ { "_estimate_cost", cost_hash }, { "_compute_cost", cost_hash } }));

	// Its filter keeps 3 out, leaving the expensive direct step; each hook is looked up once.
	graph->set_neighbor_filter_enabled(true);
	instance.excluded = 3;
	EXPECT_EQ(graph->get_id_path(1, 2), Vector<int64_t>({ 1, 2 }));
	EXPECT_EQ(graph->get_id_path(1, 2), Vector<int64_t>({ 1, 2 }));
	EXPECT_EQ(lookups, AStarExtLookups({ { "_estimate_cost", cost_hash }, { "_compute_cost", cost_hash }, { "_filter_neighbor", filter_hash } }));

	// A script answers before the extension: flat costs make the direct step cheapest again.
	instance.excluded = -1;
	fake.attach_flat_cost_script();
	const int compute_calls = instance.compute_calls;
	EXPECT_EQ(graph->get_id_path(1, 2), Vector<int64_t>({ 1, 2 }));
	EXPECT_EQ(instance.compute_calls, compute_calls);
}

TEST(AStarExtension, GraphHooksComeFromTheExtensionAfterTheScript) {
	a_star_check_extension_hooks<AStar3D>(Vector3(10, 0, 0));
	a_star_check_extension_hooks<AStar2D>(Vector2(10, 0));
}

TEST(AStarExtension, GridCostsComeFromTheExtensionAfterTheScript) {
	const uint32_t cost_hash = a_star_ext_hook_hash(Variant::FLOAT, METADATA_REAL_IS_FLOAT, Variant::VECTOR2I, METADATA_NONE);
	Ref<AStarGrid2D> grid;
	grid.instantiate();
	grid->set_region(Rect2i(0, 0, 3, 2));
	grid->update();
	const Array straight = grid->get_id_path(Vector2i(0, 0), Vector2i(2, 0));
	ASSERT_EQ(straight.size(), 3);
	EXPECT_EQ(Vector2i(straight[1]), Vector2i(1, 0));

	AStarFakeExtension fake(grid.ptr(), { { "_compute_cost", &a_star_ext_grid_compute_cost } });
	AStarExtensionInstance &instance = fake.instance;
	const AStarExtLookups &lookups = fake.ext_class.lookups;

	// The expensive cell is stepped around diagonally.
	for (int search = 0; search < 2; search++) {
		const Array detour = grid->get_id_path(Vector2i(0, 0), Vector2i(2, 0));
		ASSERT_EQ(detour.size(), 3);
		EXPECT_EQ(Vector2i(detour[1]), Vector2i(1, 1));
	}
	EXPECT_EQ(lookups, AStarExtLookups({ { "_estimate_cost", cost_hash }, { "_compute_cost", cost_hash } }));

	// A script's costs come first.
	fake.attach_flat_cost_script();
	const int compute_calls = instance.compute_calls;
	const Array flat = grid->get_id_path(Vector2i(0, 0), Vector2i(2, 0));
	ASSERT_EQ(flat.size(), 3);
	EXPECT_EQ(instance.compute_calls, compute_calls);
}

} // namespace
