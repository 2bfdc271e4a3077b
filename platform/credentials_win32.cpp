#include "platform/credentials.h"

#include <windows.h>
#include <wincred.h>

#include "platform/win32_text.h"

namespace vellumar::platform {

std::string_view credential_store_name() { return "윈도우 자격 증명 보관소"; }

bool credential_store_available() { return true; }

std::expected<void, unsigned long> credential_write(const std::string& target,
                                                    const std::string& user,
                                                    const std::string& blob) {
  if (blob.size() > CRED_MAX_CREDENTIAL_BLOB_SIZE) return std::unexpected(ERROR_BAD_LENGTH);
  std::wstring wide_target = win32::widen(target);
  std::wstring wide_user = win32::widen(user);
  CREDENTIALW credential{};
  credential.Type = CRED_TYPE_GENERIC;
  credential.TargetName = wide_target.data();
  credential.UserName = wide_user.data();
  credential.CredentialBlobSize = static_cast<DWORD>(blob.size());
  credential.CredentialBlob = reinterpret_cast<LPBYTE>(const_cast<char*>(blob.data()));
  credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
  if (!CredWriteW(&credential, 0)) return std::unexpected(GetLastError());
  return {};
}

std::expected<std::string, unsigned long> credential_read(const std::string& target) {
  PCREDENTIALW found = nullptr;
  if (!CredReadW(win32::widen(target).c_str(), CRED_TYPE_GENERIC, 0, &found))
    return std::unexpected(GetLastError());
  std::string blob(reinterpret_cast<const char*>(found->CredentialBlob),
                   found->CredentialBlobSize);
  CredFree(found);
  return blob;
}

std::expected<void, unsigned long> credential_delete(const std::string& target) {
  if (!CredDeleteW(win32::widen(target).c_str(), CRED_TYPE_GENERIC, 0))
    return std::unexpected(GetLastError());
  return {};
}

}  // namespace vellumar::platform
