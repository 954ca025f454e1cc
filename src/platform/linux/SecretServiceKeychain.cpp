#include "platform/linux/SecretServiceKeychain.hpp"

#include <libsecret/secret.h>

#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "support/Log.hpp"

namespace corvane {

namespace {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct SecretValueUnref {
    // libsecret keeps the value in memory it wipes when freed.
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using ValuePtr = std::unique_ptr<SecretValue, SecretValueUnref>;

struct HashTableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using AttributesPtr = std::unique_ptr<GHashTable, HashTableUnref>;

// Whether an item carries a scope attribute at all: a search matches every
// item that has the attributes asked for, also one with a scope more.
bool hasScope(SecretItem* item) {
    AttributesPtr attributes(secret_item_get_attributes(item));
    return attributes && g_hash_table_contains(attributes.get(), "scope");
}

// The items a search found that belong to exactly the item asked for (with
// its scope, or without any), released with the search's list.
class ItemList {
  public:
    ItemList(GList* list, const Keychain::Item& item) : list_(list) {
        for (GList* l = list_; l != nullptr; l = l->next) {
            SecretItem* each = SECRET_ITEM(l->data);
            if (hasScope(each) == item.scope.has_value()) kept_.push_back(each);
        }
    }
    ~ItemList() { g_list_free_full(list_, g_object_unref); }
    ItemList(const ItemList&) = delete;
    ItemList& operator=(const ItemList&) = delete;

    template <typename F>
    bool all(F f) const {
        for (SecretItem* each : kept_) {
            if (!f(each)) return false;
        }
        return true;
    }
    SecretItem* first() const { return kept_.empty() ? nullptr : kept_.front(); }

  private:
    GList* list_;
    std::vector<SecretItem*> kept_;
};

}  // namespace

// Everything of GLib and libsecret, touched only by the worker thread.
class SecretServiceKeychain::Store {
  public:
    explicit Store(GCancellable* cancellable)
        : cancellable_(cancellable), context_(g_main_context_new()) {}

    ~Store() {
        service_.reset();
        for (auto& [name, schema] : schemas_) secret_schema_unref(schema);
        g_main_context_unref(context_);
    }

    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // Runs one call with our context as the thread's default, so the
    // proxies made during it watch the bus from that context. What their
    // watches queued meanwhile carries nothing the calls need: let go.
    template <typename Call>
    void serve(Call call) {
        g_main_context_push_thread_default(context_);
        call(*this);
        while (g_main_context_iteration(context_, FALSE)) {
        }
        g_main_context_pop_thread_default(context_);
    }

    std::optional<SecretText> load(const Item& item) {
        if (!ensureService()) return std::nullopt;
        GError* raw = nullptr;
        // All matches, not the first: the first may be one of another scope.
        ItemList found(
            secret_service_search_sync(
                service_.get(), schemaFor(item.service), attributes(item).get(),
                static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS),
                cancellable_, &raw),
            item);
        if (raw) {
            failed(ErrorPtr(raw));
            return std::nullopt;
        }
        SecretItem* first = found.first();
        // A missing item is an ordinary answer, not a failure.
        if (!first) {
            succeeded();
            return std::nullopt;
        }
        if (secret_item_get_locked(first)) {
            refuse(Failure::locked);
            return std::nullopt;
        }
        ValuePtr value(secret_item_get_secret(first));
        if (!value) {
            refuse(Failure::unreadable);
            return std::nullopt;
        }
        gsize length = 0;
        const gchar* bytes = secret_value_get(value.get(), &length);
        succeeded();
        return SecretText(std::string_view(bytes, length));
    }

    bool save(const Item& item, const SecretText& password) {
        if (!ensureService()) return false;
        GError* raw = nullptr;
        GObjectPtr<SecretCollection> collection(secret_collection_for_alias_sync(
            service_.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, cancellable_, &raw));
        if (raw) return failed(ErrorPtr(raw));
        if (!collection) return refuse(Failure::noCollection);
        if (secret_collection_get_locked(collection.get())) return refuse(Failure::locked);
        // A copy left in another collection would be found by a later load
        // in place of the new one; its removal may fail (a locked
        // collection), which the new item does not depend on.
        remove(item);
        ValuePtr value(secret_value_new(password.reveal().data(),
                                        static_cast<gssize>(password.size()), "text/plain"));
        // The store replaces an item whose attributes include the ones given,
        // so an item without a scope would replace a scoped one of the same
        // service and account: it relies on the removal above instead.
        const auto flags = item.scope ? SECRET_ITEM_CREATE_REPLACE : SECRET_ITEM_CREATE_NONE;
        GObjectPtr<SecretItem> created(secret_item_create_sync(
            collection.get(), schemaFor(item.service), attributes(item).get(), item.service.c_str(),
            value.get(), flags, cancellable_, &raw));
        if (raw) return failed(ErrorPtr(raw));
        return succeeded();
    }

    bool remove(const Item& item) {
        if (!ensureService()) return false;
        GError* raw = nullptr;
        ItemList found(secret_service_search_sync(service_.get(), schemaFor(item.service),
                                                  attributes(item).get(), SECRET_SEARCH_ALL,
                                                  cancellable_, &raw),
                       item);
        if (raw) return failed(ErrorPtr(raw));
        const bool removedAll = found.all([&](SecretItem* each) {
            if (secret_item_get_locked(each)) return refuse(Failure::locked);
            if (!secret_item_delete_sync(each, cancellable_, &raw)) return failed(ErrorPtr(raw));
            return true;
        });
        return removedAll && succeeded();
    }

  private:
    enum class Failure { noBus, noService, noCollection, locked, unreadable, error };

    bool ensureService() {
        if (service_ && !g_dbus_connection_is_closed(
                            g_dbus_proxy_get_connection(G_DBUS_PROXY(service_.get())))) {
            return true;
        }
        // A proxy of our own rather than libsecret's shared one, so that
        // its watches are bound to this thread's context and a restarted
        // service is met with a fresh session.
        GError* raw = nullptr;
        GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, cancellable_, &raw));
        if (!bus) {
            service_.reset();
            return refuse(Failure::noBus, ErrorPtr(raw));
        }
        service_.reset(secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr,
                                                SECRET_SERVICE_OPEN_SESSION, cancellable_, &raw));
        if (!service_) return failed(ErrorPtr(raw));
        return true;
    }

    const SecretSchema* schemaFor(const std::string& service) {
        auto it = schemas_.find(service);
        if (it == schemas_.end()) {
            it = schemas_
                     .emplace(service,
                              secret_schema_new(service.c_str(), SECRET_SCHEMA_NONE, "service",
                                                SECRET_SCHEMA_ATTRIBUTE_STRING, "account",
                                                SECRET_SCHEMA_ATTRIBUTE_STRING, "scope",
                                                SECRET_SCHEMA_ATTRIBUTE_STRING, nullptr))
                     .first;
        }
        return it->second;
    }

    static AttributesPtr attributes(const Item& item) {
        AttributesPtr table(g_hash_table_new(g_str_hash, g_str_equal));
        g_hash_table_insert(table.get(), const_cast<char*>("service"),
                            const_cast<char*>(item.service.c_str()));
        g_hash_table_insert(table.get(), const_cast<char*>("account"),
                            const_cast<char*>(item.account.c_str()));
        if (item.scope) {
            g_hash_table_insert(table.get(), const_cast<char*>("scope"),
                                const_cast<char*>(item.scope->c_str()));
        }
        return table;
    }

    // A call that went through: the next failure of any kind is news again.
    bool succeeded() {
        logged_.clear();
        return true;
    }

    // Any error of a call drops the connection: the service may have gone
    // or been replaced, and its session with us with it.
    bool failed(ErrorPtr error) {
        service_.reset();
        return refuse(serviceIsAbsent(error.get()) ? Failure::noService : Failure::error,
                      std::move(error));
    }

    // The ways the bus says nobody serves the name, or that whoever served
    // it went away mid-call.
    static bool serviceIsAbsent(const GError* error) {
        if (!error || error->domain != G_DBUS_ERROR) return false;
        switch (error->code) {
            case G_DBUS_ERROR_SERVICE_UNKNOWN:
            case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
            case G_DBUS_ERROR_NO_REPLY:
            case G_DBUS_ERROR_DISCONNECTED:
            case G_DBUS_ERROR_UNKNOWN_OBJECT:
                return true;
            default:
                return false;
        }
    }

    // Logs the first failure of each kind until a call succeeds again.
    bool refuse(Failure failure, ErrorPtr error = nullptr) {
        if (!logged_.insert(failure).second) return false;
        std::string line = "SecretServiceKeychain: ";
        switch (failure) {
            case Failure::noBus:
                line += "sin bus de sesión; no hay contraseñas guardadas";
                break;
            case Failure::noService:
                line += "no hay servicio de secretos en el bus; no hay contraseñas guardadas";
                break;
            case Failure::noCollection:
                line += "no hay colección predeterminada";
                break;
            case Failure::locked:
                line += "el llavero está bloqueado; no se desbloquea desde aquí";
                break;
            case Failure::unreadable:
                line += "no se pudo leer el secreto del elemento";
                break;
            case Failure::error:
                line += "error del servicio de secretos";
                break;
        }
        if (error) line += std::string(" -- ") + error->message;
        logLine(line);
        return false;
    }

    GCancellable* const cancellable_;
    GMainContext* const context_;
    GObjectPtr<SecretService> service_;
    std::map<std::string, SecretSchema*> schemas_;
    std::set<Failure> logged_;
};

SecretServiceKeychain::SecretServiceKeychain(RunLoop& loop)
    : loop_(loop), cancellable_(g_cancellable_new(), g_object_unref) {}

SecretServiceKeychain::~SecretServiceKeychain() {
    g_cancellable_cancel(static_cast<GCancellable*>(cancellable_.get()));
}

void SecretServiceKeychain::load(const Item& item, LoadAnswer answer) {
    enqueue([this, item, reply = guard_(std::move(answer))](Store& store) {
        auto password = store.load(item);
        loop_.post(
            [reply, password = std::move(password)]() mutable { reply(std::move(password)); });
    });
}

void SecretServiceKeychain::save(const Item& item, SecretText password, Completion completion) {
    enqueue([this, item, password = std::move(password),
             reply = guard_(std::move(completion))](Store& store) {
        const bool ok = store.save(item, password);
        loop_.post([reply, ok]() mutable { reply(ok); });
    });
}

void SecretServiceKeychain::remove(const Item& item, Completion completion) {
    enqueue([this, item, reply = guard_(std::move(completion))](Store& store) {
        const bool ok = store.remove(item);
        loop_.post([reply, ok]() mutable { reply(ok); });
    });
}

void SecretServiceKeychain::enqueue(Job job) {
    worker_.submit([this, job = std::move(job)] {
        if (!store_)
            store_ = std::make_unique<Store>(static_cast<GCancellable*>(cancellable_.get()));
        store_->serve(job);
    });
}

}  // namespace corvane
