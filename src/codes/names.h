#pragma once
// Names for the CLI codes that more than one place of the program returns or
// tests. Each is a CLI code of the registry, except kInvalidInput, a code
// without a row of its own (it takes the system row under its own number).

namespace codes {

// The system row: internal errors, an unreadable configuration or answer, a
// failed store of the token, and the platform client's HTTP failures.
inline constexpr int kSystemError = 99999;
// Input that cannot be used (an unreadable --json input and the like).
inline constexpr int kInvalidInput = 2;

// Data.
inline constexpr int kQueryPathNotFound = 10301;
inline constexpr int kTableListFailed = 11201;

// Uploads.
inline constexpr int kUploadSourceNotFound = 10001;  // a local source missing, or none given
inline constexpr int kUploadSourceNoAccess = 10002;
inline constexpr int kUploadFolderRefused = 10005;   // a folder source, or a target that is no directory
inline constexpr int kUploadNoRows = 10008;          // no paths; a region without the direct upload
inline constexpr int kUploadFailed = 10017;          // the transfer or the platform's request failed

// Downloads.
inline constexpr int kDownloadBadType = 1204;        // no --type, or not one of the methods
inline constexpr int kDownloadTooManyPaths = 1206;   // more paths than one batch may hold
inline constexpr int kDownloadBatchRejected = 1214;  // the validation-failure envelope's error
inline constexpr int kDownloadBadInput = 10101;      // no --path, an empty list, a bad --download-mode, the target folder
inline constexpr int kDataFileNotFound = 10001;      // a downloaded entry without a file
inline constexpr int kDownloadMountUnavailable = 1212;  // the mount method's envelope error
inline constexpr int kRaysyncNoTaskID = 1221;
inline constexpr int kDownloadEmptyCommand = 1223;   // a tool or Raysync command the platform left empty

// Projects and billing.
inline constexpr int kProjectCreateParameter = 40201;  // name or billing group missing, bad input
inline constexpr int kProjectNoRegion = 40203;
inline constexpr int kProjectTagNotPreset = 40208;
inline constexpr int kProjectOmicsNotPreset = 40209;
inline constexpr int kProjectNotFound = 41001;
inline constexpr int kNoProjectSelected = 41102;
inline constexpr int kProjectNotLoggedIn = 41104;  // project current and the catalog commands
inline constexpr int kProjectNotFoundOrNoAccess = 41303;
inline constexpr int kBillingListFailed = 82001;

// Session and configuration.
inline constexpr int kAuthMissingParameter = 60002;  // no token, or a method other than PAT
inline constexpr int kAuthInvalidToken = 60003;
inline constexpr int kAuthNetworkFailed = 60005;
inline constexpr int kAuthFailed = 60008;
inline constexpr int kAuthParameterError = 60101;  // logout input
inline constexpr int kConfigWriteFailed = 90003;

// Workflow catalogue.
inline constexpr int kWdlListFailed = 30001;  // list look-ups and exports; a workflow not found
inline constexpr int kWdlPermissionDenied = 30003;  // rm
inline constexpr int kWdlParameterError = 30004;    // rm input; a name matching several workflows
inline constexpr int kWdlProtected = 30005;
inline constexpr int kWdlInfoFailed = 30101;    // the project's detail look-up
inline constexpr int kWdlDetailDenied = 30102;  // no detail permission
inline constexpr int kPublicWdlListFailed = 30103;
inline constexpr int kPublicWdlDetailFailed = 30104;  // also: found nowhere
inline constexpr int kWdlNameMissing = 30105;
inline constexpr int kWdlEditNotFound = 30601;
inline constexpr int kWdlEditBadConfig = 30602;  // --json input, a JSON field, the edit form
inline constexpr int kWdlEditPermissionDenied = 30603;
inline constexpr int kWdlEditParameter = 30604;  // edit input; a shard log asked without -n
inline constexpr int kWdlEditBadName = 30605;
inline constexpr int kWdlEditBadValue = 30606;  // a yes/no field
inline constexpr int kWdlEditBadVersion = 30607;

// Workflow tasks.
inline constexpr int kWdlTaskNotFound = 30901;
inline constexpr int kWdlTaskParameter = 30904;  // no usable task id

// Images.
inline constexpr int kImageListFailed = 20001;  // private list look-ups and exports
inline constexpr int kImageInfoFailed = 20101;
inline constexpr int kImageNameOrURLMissing = 20201;
inline constexpr int kImageNotFound = 20202;
inline constexpr int kPublicImageQueryFailed = 20301;
inline constexpr int kPublicImageNotFound = 20302;

// History and tasks.
inline constexpr int kHistoryListFailed = 80001;
inline constexpr int kHistoryRecordNotFound = 80101;
inline constexpr int kTaskListFailed = 81001;
inline constexpr int kTaskInfoFailed = 81101;
inline constexpr int kTaskRunFailed = 81201;
inline constexpr int kTaskLogFailed = 81301;

// The online container.
inline constexpr int kTerminalListFailed = 83001;
inline constexpr int kTerminalNotLoggedIn = 83002;  // no login, no token store, no access token
inline constexpr int kTerminalNoProject = 83003;
inline constexpr int kTerminalOpenFailed = 83004;
inline constexpr int kTerminalCloseFailed = 83005;
inline constexpr int kTerminalNotOpen = 83006;        // no saved url/token, or the token cannot be read
inline constexpr int kTerminalExecFailed = 83007;
inline constexpr int kTerminalReadFailed = 83008;     // read, download
inline constexpr int kTerminalWriteFailed = 83009;    // create, upload, edit
inline constexpr int kTerminalEditNoMatch = 83010;    // edit: missing flags, no or several matches
inline constexpr int kTerminalUserIDMissing = 83011;  // no numeric assistant user id
inline constexpr int kTerminalOtherProject = 83012;
inline constexpr int kTerminalNotReady = 83013;
inline constexpr int kTerminalStatusFailed = 83014;

}  // namespace codes
