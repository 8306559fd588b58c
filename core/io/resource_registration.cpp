/*
 * Sets up and takes down the resource system's global state in one matched pair of calls.
 * Registering records the classes with ClassDB, creates the UID object and puts the built-in
 * loaders and savers into their registries. Unregistering empties those registries and then
 * deletes the UID object. The statics below carry the state between the two calls: they keep the
 * exact objects that were registered, so the same ones can be taken out again.
 */
#include "core/io/resource_registration.h"

#include "core/config/engine.h"
#include "core/io/json.h"
#include "core/io/missing_resource.h"
#include "core/io/resource_format_binary.h"
#include "core/io/resource_importer.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/io/resource_uid.h"
#include "core/io/translation_loader_po.h"
#include "core/object/class_db.h"

namespace {

bool resource_classes_registered = false;
// Also serves as the sign that the objects exist: it is set between the two calls and null
// otherwise, and both functions test it first. A repeated call of either one therefore does
// nothing.
ResourceUID *registered_resource_uid = nullptr;
Ref<ResourceFormatImporter> registered_import_loader;
Ref<ResourceFormatImporterSaver> registered_import_saver;
Ref<ResourceFormatLoaderBinary> registered_binary_loader;
Ref<ResourceFormatSaverBinary> registered_binary_saver;
Ref<ResourceFormatLoaderJSON> registered_json_loader;
Ref<ResourceFormatSaverJSON> registered_json_saver;
Ref<TranslationLoaderPO> registered_translation_loader;

} // namespace

void register_resource_types() {
	if (registered_resource_uid) {
		return;
	}
	// The class records stay for the life of the process; the objects come and go.
	if (!resource_classes_registered) {
		ClassDB::register_class<Resource>();
		Resource::set_base_extension_entry();
		ClassDB::register_class<MissingResource>();
		ClassDB::register_class<ResourceFormatLoader>();
		ClassDB::register_class<ResourceFormatSaver>();
		ClassDB::register_abstract_class<ResourceImporter>();
		ClassDB::register_class<ResourceFormatImporterSaver>();
		ClassDB::register_abstract_class<ResourceUID>();
		ClassDB::register_class<ResourceFormatLoaderBinary>();
		ClassDB::register_class<ResourceFormatSaverBinary>();
		ClassDB::register_class<JSON>();
		ClassDB::register_class<ResourceFormatLoaderJSON>();
		ClassDB::register_class<ResourceFormatSaverJSON>();
		ClassDB::register_class<TranslationLoaderPO>();
		resource_classes_registered = true;
	}

	registered_resource_uid = memnew(ResourceUID);
	if (Engine *engine = Engine::get_singleton()) {
		engine->add_singleton(Engine::Singleton("ResourceUID", registered_resource_uid));
	}

	// The built-in loaders are appended in this order, and loaders are asked in registry order, so
	// moving a block changes which loader gets the first chance at a path.
	registered_binary_loader.instantiate();
	ResourceLoader::add_resource_format_loader(registered_binary_loader);
	registered_binary_saver.instantiate();
	ResourceSaver::add_resource_format_saver(registered_binary_saver);
	registered_import_loader.instantiate();
	ResourceLoader::add_resource_format_loader(registered_import_loader);
	registered_import_saver.instantiate();
	ResourceSaver::add_resource_format_saver(registered_import_saver);
	registered_json_loader.instantiate();
	ResourceLoader::add_resource_format_loader(registered_json_loader);
	registered_json_saver.instantiate();
	ResourceSaver::add_resource_format_saver(registered_json_saver);
	registered_translation_loader.instantiate();
	ResourceLoader::add_resource_format_loader(registered_translation_loader);
}

void unregister_resource_types() {
	if (registered_resource_uid == nullptr) {
		return;
	}
	ResourceLoader::remove_custom_loaders();
	ResourceSaver::remove_custom_savers();
	ResourceLoader::clear_translation_remaps();
	ResourceLoader::clear_thread_load_tasks();
	ResourceLoader::remove_resource_format_loader(registered_binary_loader);
	registered_binary_loader = Ref<ResourceFormatLoaderBinary>();
	// The registry entry goes first and the reference second, because the saver registry finds its
	// entry by comparing with this reference and refuses a null one.
	ResourceSaver::remove_resource_format_saver(registered_binary_saver);
	registered_binary_saver = Ref<ResourceFormatSaverBinary>();
	ResourceLoader::remove_resource_format_loader(registered_import_loader);
	registered_import_loader = Ref<ResourceFormatImporter>();
	ResourceSaver::remove_resource_format_saver(registered_import_saver);
	registered_import_saver = Ref<ResourceFormatImporterSaver>();
	ResourceLoader::remove_resource_format_loader(registered_json_loader);
	registered_json_loader = Ref<ResourceFormatLoaderJSON>();
	ResourceSaver::remove_resource_format_saver(registered_json_saver);
	registered_json_saver = Ref<ResourceFormatSaverJSON>();
	ResourceLoader::remove_resource_format_loader(registered_translation_loader);
	registered_translation_loader = Ref<TranslationLoaderPO>();
	if (Engine *engine = Engine::get_singleton()) {
		// The name is missing when no Engine existed at registration, hence the test. It has to go
		// before the delete below, as the engine was given a plain pointer that would otherwise
		// dangle.
		if (engine->has_singleton("ResourceUID")) {
			engine->remove_singleton("ResourceUID");
		}
	}
	memdelete(registered_resource_uid);
	// Null lets a later register_resource_types() build the objects afresh.
	registered_resource_uid = nullptr;
}
