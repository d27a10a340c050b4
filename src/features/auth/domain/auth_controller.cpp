/*
 * Runs sign-in, sign-out, changes to one's own password and a per-name wait after repeated
 * failures, publishing each result as an AuthState. The constructor starts initialize without
 * awaiting it. signIn and changeOwnPassword both load the stored list and verify on a background
 * thread. Both count failures through isWaiting and countFailure on the shared m_attempts, so one
 * failure count spans both paths. Every coroutine keeps a QPointer to the controller and checks it
 * after each await, since the controller may be destroyed while a load or hash is pending.
 */
#include "features/auth/domain/auth_controller.h"

#include "core/async/clock.h"
#include "core/async/fire_and_forget.h"
#include "core/async/run_on.h"
#include "core/errors/app_error.h"
#include "core/journal/station_journal.h"
#include "core/logging/app_logger.h"
#include "features/auth/domain/password_hashing.h"
#include "features/auth/domain/password_rules.h"
#include "features/auth/domain/user_repository.h"

#include <QPointer>

#include <algorithm>

namespace corvanta {

namespace {

// Checked when no stored name matches, so an unknown name takes as long as a wrong password and
// the time of a refusal does not tell which names exist. Matches no password in practice.
const QString unknownNameHash =
    QStringLiteral("pbkdf2-sha256$600000$0000000000000000000000000000000000000000000000000000000000000000");
const QString unknownNameSalt = QStringLiteral("00000000000000000000000000000000");

} // namespace

AuthController::AuthController(std::shared_ptr<UserRepository> users, std::shared_ptr<Clock> clock,
                               std::shared_ptr<AppLogger> logger, std::shared_ptr<StationJournal> journal)
    : StateController(AuthState{}), m_users(std::move(users)), m_clock(std::move(clock)), m_logger(std::move(logger)),
      m_journal(std::move(journal)) {
    // Returns at once with initialized still false; the state turns ready when the coroutine
    // publishes.
    fireAndForget(initialize());
}

// Traced: 4 failures give 0 s, 5 give 2^0 = 1 s, 6 give 2 s, 13 give 2^8 = 256 s, and 14 or more
// give doublings of 9 or more and so 300 s.
std::chrono::seconds AuthController::waitAfter(int failures) {
    if (failures < freeFailures) return std::chrono::seconds(0);
    const int doublings = failures - freeFailures;
    // 2^9 s already passes the cap; no shift that could overflow.
    if (doublings >= 9) return longestWait;
    return std::min(std::chrono::seconds(qint64(1) << doublings), longestWait);
}

QCoro::Task<> AuthController::initialize() {
    // Becomes null if the controller is deleted, which is checked after the await and before
    // publish is touched.
    QPointer<AuthController> self(this);
    std::optional<QString> failure;
    // Held here: the store must outlive this start-up even when the controller goes first.
    auto users = m_users;
    try {
        co_await users->initialize();
    } catch (...) {
        failure = QStringLiteral("เตรียมรายชื่อผู้ใช้ไม่สำเร็จ: ") + errorText(std::current_exception());
    }
    if (!self) co_return;
    // Ready either way: a login screen that waits for ever helps nobody; the failure is shown instead.
    publish(AuthState{.initialized = true, .currentUser = std::nullopt, .errorMessage = failure});
}

QCoro::Task<bool> AuthController::signIn(QString username, QString password) {
    QPointer<AuthController> self(this);
    // The key for m_attempts. Stored names are matched by lower-casing them but are not trimmed.
    const auto name = username.trimmed().toLower();
    // Refuses with the retryAt already stored and counts no new failure, so retries while waiting
    // do not lengthen the wait.
    if (isWaiting(name)) {
        if (m_journal) m_journal->record(JournalKind::signInRefused, {{"name", username.trimmed()}, {"reason", "waiting"}});
        publish(AuthState{.initialized = state().initialized,
                          .currentUser = std::nullopt,
                          .errorMessage = tooManyAttemptsMessage,
                          .retryAt = m_attempts.value(name).retryAt});
        co_return false;
    }

    QList<UserAccount> users;
    std::optional<QString> failure;
    try {
        users = co_await m_users->loadUsers();
    } catch (...) {
        failure = QStringLiteral("อ่านรายชื่อผู้ใช้ไม่สำเร็จ: ") + errorText(std::current_exception());
    }
    // On a read failure the search is skipped, and further down no failure is counted.
    if (!self) co_return false;

    std::optional<UserAccount> match;
    if (!failure) {
        QList<UserAccount> candidates;
        // Names that differ only in case all become candidates; they are tried in list order and
        // the first whose password verifies wins.
        for (const auto& user : users)
            if (user.username.toLower() == name) candidates << user;
        // Slow by design: off the UI thread. A matching name with a wrong password does not end
        // the search.
        auto checking = runInBackground([candidates, password]() -> qsizetype {
            if (candidates.isEmpty()) {
                (void)verifyPassword(password, unknownNameHash, unknownNameSalt);
                return -1;
            }
            for (qsizetype i = 0; i < candidates.size(); ++i) {
                if (verifyPassword(password, candidates[i].passwordHash, candidates[i].passwordSalt)) return i;
            }
            return -1;
        });
        const qsizetype found = co_await std::move(checking);
        if (!self) co_return false;
        if (found >= 0) match = candidates[found];
    }

    if (match) {
        // A success clears the name's count, so the wait starts again from nothing.
        m_attempts.remove(name);
        // Done before publishing, so currentUser carries the rewritten hash when the upgrade
        // succeeds.
        if (needsRehash(match->passwordHash)) {
            co_await upgradeStoredHash(*match, password);
            if (!self) co_return false;
        }
        if (m_journal) m_journal->record(JournalKind::signedIn, {{"account", match->username}});
        publish(AuthState{.initialized = true, .currentUser = *match, .errorMessage = std::nullopt});
        co_return true;
    }

    std::optional<QDateTime> retryAt;
    // Only wrong credentials count. countFailure returns none for failures one to four, and on the
    // fifth in a row it returns a time one second ahead.
    if (!failure) retryAt = countFailure(name);
    // This reason goes to the journal only; the operator sees the failure text or
    // wrongCredentialsMessage.
    const char* reason = failure ? "accountsUnreadable" : "wrongCredentials";
    if (m_journal) m_journal->record(JournalKind::signInRefused, {{"name", username.trimmed()}, {"reason", reason}});
    publish(AuthState{.initialized = state().initialized,
                      .currentUser = std::nullopt,
                      .errorMessage = failure.value_or(wrongCredentialsMessage),
                      .retryAt = retryAt});
    co_return false;
}

// `account` refers to signIn's `match`. It is changed only when the repository replaced the hash,
// so on false or on an exception it keeps the hash that verified.
QCoro::Task<> AuthController::upgradeStoredHash(UserAccount& account, QString password) {
    // The sign-in succeeds whatever happens here; the old form simply stays until the next one.
    try {
        const PasswordHash next = co_await hashPasswordInBackground(std::move(password));
        auto replacing =
            m_users->replacePasswordHash(account.username, account.passwordHash, next);
        if (co_await std::move(replacing)) {
            account.passwordHash = next.hash;
            account.passwordSalt = next.salt;
        }
    } catch (...) {
        const auto reason = errorText(std::current_exception());
        if (m_logger)
            m_logger->warning(QStringLiteral("Could not rewrite the stored password of %1: %2").arg(account.username, reason));
    }
}

bool AuthController::isWaiting(const QString& name) const {
    const auto waiting = m_attempts.constFind(name);
    // An invalid retryAt, set when the wait was zero, never blocks. A passed retryAt stops
    // blocking but keeps its count, so the next failure grows the wait further.
    return waiting != m_attempts.cend() && waiting->retryAt.isValid() && m_clock->now() < waiting->retryAt;
}

std::optional<QDateTime> AuthController::countFailure(const QString& name) {
    // operator[] creates a zeroed entry on a name's first failure.
    auto& attempts = m_attempts[name];
    ++attempts.failures;
    const auto wait = waitAfter(attempts.failures);
    // For example the sixth failure gives a wait of 2 s and a retryAt two seconds from now. A zero
    // wait stores an invalid QDateTime, which is returned as none.
    attempts.retryAt = wait.count() > 0 ? m_clock->now().addSecs(wait.count()) : QDateTime();
    return attempts.retryAt.isValid() ? std::optional<QDateTime>(attempts.retryAt) : std::nullopt;
}

QCoro::Task<std::optional<QString>> AuthController::changeOwnPassword(QString currentPassword, QString newPassword) {
    // Cheap checks come first (signed in, password rules, waiting), so no refused request reaches
    // the store or the slow hash.
    if (!state().currentUser) co_return notSignedInMessage;
    if (auto problem = passwordProblem(newPassword)) co_return *problem;
    const QString username = state().currentUser->username;
    // The same count as the sign-in's: this dialog is no faster way to guess a password.
    const QString name = username.trimmed().toLower();
    if (isWaiting(name)) co_return tooManyPasswordAttemptsMessage;

    QPointer<AuthController> self(this);
    // This copy keeps the repository alive across the awaits even if the controller is destroyed.
    auto users = m_users;
    QList<UserAccount> stored;
    try {
        stored = co_await users->loadUsers();
    } catch (...) {
        co_return QStringLiteral("อ่านรายชื่อผู้ใช้ไม่สำเร็จ: ") + errorText(std::current_exception());
    }
    // Checked against what is stored now, not the copy taken at sign-in.
    const auto account = std::find_if(stored.cbegin(), stored.cend(),
                                       [&](const UserAccount& user) { return user.username == username; });
    if (account == stored.cend()) co_return accountGoneMessage;
    const QString storedHash = account->passwordHash;
    auto checking = runInBackground([currentPassword, storedHash, salt = account->passwordSalt] {
        return verifyPassword(currentPassword, storedHash, salt);
    });
    const bool matches = co_await std::move(checking);
    // If the controller is gone, it returns before m_attempts is touched.
    if (!self) co_return notSignedInMessage;
    if (!matches) {
        // The returned time is ignored here; the wait takes effect at the next attempt through
        // isWaiting.
        countFailure(name);
        co_return wrongCurrentPasswordMessage;
    }
    m_attempts.remove(name);

    try {
        const PasswordHash next = co_await hashPasswordInBackground(std::move(newPassword));
        // Only over the hash just checked: a list changed meanwhile is not overwritten.
        auto replacing = users->replacePasswordHash(username, storedHash, next);
        // False means the stored hash no longer equals the one verified above.
        if (!co_await std::move(replacing)) co_return accountChangedMessage;
    } catch (...) {
        co_return QStringLiteral("บันทึกรหัสผ่านใหม่ไม่สำเร็จ: ") + errorText(std::current_exception());
    }
    // From here only `self` is checked, for the logger; the repository calls go through the local
    // `users`.
    if (self && m_logger) m_logger->log(QStringLiteral("Password changed by its own account: ") + username);
    auto dropping = users->dropChangedGeneratedPassword();
    co_await std::move(dropping);
    co_return std::nullopt;
}

// Journals only when someone was signed in. The published state keeps initialized true and clears
// the user, the error and retryAt.
void AuthController::signOut() {
    if (m_journal && state().currentUser) m_journal->record(JournalKind::signedOut);
    publish(AuthState{.initialized = true});
}

void AuthController::refreshCurrentUser(UserAccount account) {
    // Compares names in their exact case; it does nothing when nobody is signed in or the account
    // is another one.
    if (!state().currentUser || state().currentUser->username != account.username) return;
    publish(AuthState{.initialized = true, .currentUser = std::move(account), .errorMessage = std::nullopt});
}

} // namespace corvanta
