/*
 * Runs a small X session manager on its own thread. The constructor sets up SMlib with newClient
 * and listens on ICE transports. It publishes their network ids as address_ and then starts run().
 * run polls the listening sockets and the accepted connections and hands incoming messages to
 * IceProcessMessages, which calls the callbacks set in newClient. registerClient answers each
 * client and at once asks it to save. setProperties and saveYourselfDone write into the object's
 * atomics through file-level pointers, which each constructor overwrites.
 */
#include "tests/shell/display/FakeSessionManager.h"

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include <poll.h>

namespace paneprobe::test {

namespace {

// Filled by IceListenForConnections in the constructor, read by the run thread and freed in the
// destructor.
int listenCount = 0;
IceListenObj* listenObjects = nullptr;
// Point at the current object's atomics. They are set before SmsInitialize so that callbacks on
// the run thread can write results.
std::atomic<int>* hintOut = nullptr;
std::atomic<bool>* doneOut = nullptr;

Status registerClient(SmsConn connection, SmPointer, char* previousId) {
    std::free(previousId);
    char* id = SmsGenerateClientID(connection);
    // The library keeps the id it is given.
    const Status status = SmsRegisterClientReply(connection, id ? id : const_cast<char*>("1paneprobe-test"));
    // Requests a local save with no shutdown, no interaction and no fast flag. The client answers
    // with properties and then SaveYourselfDone, which setProperties and saveYourselfDone record.
    SmsSaveYourself(connection, SmSaveLocal, False, SmInteractStyleNone, False);
    return status;
}

void setProperties(SmsConn, SmPointer, int count, SmProp** properties) {
    for (int i = 0; i < count; ++i) {
        // Only the first byte of the first value is kept. A client that asks for SmRestartNever
        // sends a byte of 3, so 3 is stored.
        if (std::strcmp(properties[i]->name, SmRestartStyleHint) == 0 && properties[i]->num_vals > 0 &&
            properties[i]->vals[0].length > 0)
            *hintOut = *static_cast<unsigned char*>(properties[i]->vals[0].value);
        // Each property and the array are freed here once they are read.
        SmFreeProperty(properties[i]);
    }
    std::free(properties);
}

void saveYourselfDone(SmsConn, SmPointer, Bool) {
    *doneOut = true;
}

// Requests that the test does not need are accepted and left unanswered.
void ignoreRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}
void ignore(SmsConn, SmPointer) {}
void ignoreInteractDone(SmsConn, SmPointer, Bool) {}
void ignoreInteractRequest(SmsConn, SmPointer, int) {}
void closeConnection(SmsConn connection, SmPointer, int count, char** reasons) {
    SmFreeReasons(count, reasons);
    SmsCleanUp(connection);
}
void deleteProperties(SmsConn, SmPointer, int count, char** names) {
    for (int i = 0; i < count; ++i)
        std::free(names[i]);
    std::free(names);
}

// Clients connect without ICE authentication data.
Bool acceptAnyHost(char*) {
    return True;
}

// Zeroing leaves every unset callback null. The mask names each callback set below, and returning
// 1 accepts the client.
Status newClient(SmsConn, SmPointer, unsigned long* mask, SmsCallbacks* callbacks, char**) {
    std::memset(callbacks, 0, sizeof *callbacks);
    callbacks->register_client.callback = registerClient;
    callbacks->interact_request.callback = ignoreInteractRequest;
    callbacks->interact_done.callback = ignoreInteractDone;
    callbacks->save_yourself_request.callback = ignoreRequest;
    callbacks->save_yourself_phase2_request.callback = ignore;
    callbacks->save_yourself_done.callback = saveYourselfDone;
    callbacks->close_connection.callback = closeConnection;
    callbacks->set_properties.callback = setProperties;
    callbacks->delete_properties.callback = deleteProperties;
    callbacks->get_properties.callback = ignore;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
            SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
            SmsGetPropertiesProcMask;
    return 1;
}

} // namespace

FakeSessionManager::FakeSessionManager() {
    hintOut = &restartStyleHint_;
    doneOut = &saveDone_;
    // A client that goes away is no reason to end the test process.
    IceSetIOErrorHandler([](IceConn) {});
    char error[256] = {};
    // If either step fails, the constructor returns with address_ empty and no thread, so the
    // destructor has nothing to join.
    if (!SmsInitialize(const_cast<char*>("paneprobe-test"), const_cast<char*>("1"), newClient, nullptr,
                       acceptAnyHost, sizeof error, error))
        return;
    if (!IceListenForConnections(&listenCount, &listenObjects, sizeof error, error))
        return;
    for (int i = 0; i < listenCount; ++i)
        IceSetHostBasedAuthProc(listenObjects[i], acceptAnyHost);
    char* ids = IceComposeNetworkIdList(listenCount, listenObjects);
    address_ = ids ? ids : "";
    std::free(ids);
    thread_ = std::thread([this] { run(); });
}

FakeSessionManager::~FakeSessionManager() {
    // run checks stop_ at the top of each loop, and its poll waits at most 100 ms, so the join is
    // not held up by an idle connection.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (listenObjects)
        IceFreeListenObjs(listenCount, listenObjects);
    listenObjects = nullptr;
}

std::optional<int> FakeSessionManager::restartStyleHint() const {
    const int hint = restartStyleHint_;
    // The hint starts at -1, so an unset hint reads as absent.
    return hint < 0 ? std::nullopt : std::optional<int>(hint);
}

void FakeSessionManager::run() {
    std::vector<IceConn> connections;
    while (!stop_) {
        // The first listenCount entries are the listeners, then one entry per connection in the
        // same order. The index listenCount + i below depends on this order.
        std::vector<pollfd> fds;
        for (int i = 0; i < listenCount; ++i)
            fds.push_back({IceGetListenConnectionNumber(listenObjects[i]), POLLIN, 0});
        for (IceConn connection : connections)
            fds.push_back({IceConnectionNumber(connection), POLLIN, 0});
        // On a timeout or a poll error the loop goes back to check stop_.
        if (::poll(fds.data(), fds.size(), 100) <= 0)
            continue;
        for (int i = 0; i < listenCount; ++i) {
            if (!(fds[i].revents & POLLIN))
                continue;
            IceAcceptStatus status;
            IceConn connection = IceAcceptConnection(listenObjects[i], &status);
            if (!connection)
                continue;
            // The connection is set up through messages, as any other.
            while (IceConnectionStatus(connection) == IceConnectPending)
                if (IceProcessMessages(connection, nullptr, nullptr) == IceProcessMessagesIOError)
                    break;
            // A connection that failed or was refused during setup is closed rather than watched.
            if (IceConnectionStatus(connection) == IceConnectAccepted)
                connections.push_back(connection);
            else
                IceCloseConnection(connection);
        }
        for (std::size_t i = 0; i < connections.size(); ++i) {
            if (!(fds[static_cast<std::size_t>(listenCount) + i].revents & (POLLIN | POLLHUP)))
                continue;
            if (IceProcessMessages(connections[i], nullptr, nullptr) == IceProcessMessagesIOError) {
                IceCloseConnection(connections[i]);
                connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(i));
                // After an erase the indices no longer match fds, so the scan stops. Connections
                // still ready are reported again by the next poll.
                break;
            }
        }
    }
    // Connections still open when stop_ is set are closed as the thread ends.
    for (IceConn connection : connections)
        IceCloseConnection(connection);
}

} // namespace paneprobe::test
