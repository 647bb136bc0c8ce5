#pragma once
// The names of the CLI codes the program raises, each number once, grouped by
// module. Each is a CLI code of the registry, except the few marked "no row"
// (New gives them the system row under their own number).

namespace codes {

// The system row: internal errors, an unreadable configuration or answer, a
// failed store of the token, and the platform client's HTTP failures.
inline constexpr int kSystemError = 99999;
// Input that cannot be used (an unreadable --json input and the like); no row.
inline constexpr int kInvalidInput = 2;

// Downloads. The item codes (kDownloadItem...) number rejected paths of the
// validation-failure envelope only and are never raised as CLI errors.
inline constexpr int kDownloadItemNotFound = 1201;
inline constexpr int kDownloadBadType = 1204;           // no --type, or not one of the methods
inline constexpr int kDownloadTooManyPaths = 1206;      // more paths than one batch may hold
inline constexpr int kDownloadMountUnavailable = 1212;  // the mount method's envelope error; no row
inline constexpr int kDownloadBatchRejected = 1214;     // the validation-failure envelope's error
inline constexpr int kDownloadItemWebFolder = 1215;
inline constexpr int kDownloadItemWebFastqBam = 1216;
inline constexpr int kDownloadItemWebTooLarge = 1217;
inline constexpr int kDownloadItemToolSystemFolder = 1218;  // no row
inline constexpr int kDownloadItemRaysyncFastqBam = 1220;
inline constexpr int kRaysyncNoTaskID = 1221;
inline constexpr int kDownloadEmptyCommand = 1223;  // a tool or Raysync command left empty; no row
inline constexpr int kDownloadBadInput = 10101;  // no --path, an empty list, a bad --download-mode, the target folder

// Uploads and pushes.
inline constexpr int kSourceNotFound = 10001;  // an upload source missing or none given; a download entry without files
inline constexpr int kUploadSourceNoAccess = 10002;
inline constexpr int kUploadTargetOutsideFiles = 10003;
inline constexpr int kUploadFolderRefused = 10005;  // a folder source, or a target that is no directory
inline constexpr int kUploadBadClusterMode = 10006;
inline constexpr int kUploadNoRows = 10008;  // no paths; a region without the direct upload
inline constexpr int kUploadRowWithoutPath = 10009;
inline constexpr int kUploadNoTable = 10010;  // batch_import without a path, or with several
inline constexpr int kUploadBadTableExtension = 10012;
inline constexpr int kUploadRowRefused = 10013;  // a row of the batch import table the platform refused
inline constexpr int kUploadFailed = 10017;      // the transfer or the platform's request failed
inline constexpr int kUploadBatchRefused = 10018;
inline constexpr int kBalanceInsufficient = 12020;
inline constexpr int kPushTableFileNotFound = 16011;

// Listing, find and info.
inline constexpr int kQueryPathNotFound = 10301;
inline constexpr int kListSortConflict = 10304;  // --time with --size
inline constexpr int kListFailed = 10305;
inline constexpr int kFindBadSize = 10404;
inline constexpr int kFindBadTime = 10405;
inline constexpr int kFindFailed = 10407;
inline constexpr int kFindBadType = 10410;
inline constexpr int kInfoPathMissing = 10501;

// Copy and move. The first code of each family is the top-level code of a
// refused batch and the fallback of a failed check; a system folder given to
// move is refused with it too.
inline constexpr int kCopyRefused = 10601;
inline constexpr int kCopySourceMissing = 10602;
inline constexpr int kCopySourceUnreadable = 10603;
inline constexpr int kCopyTargetInvalid = 10604;
inline constexpr int kCopyTargetDenied = 10605;
inline constexpr int kCopyProjectNotFound = 10606;
inline constexpr int kCopyCountLimit = 10607;
inline constexpr int kCopySubmitFailed = 10608;
inline constexpr int kCrossRegionCopyOff = 10610;
inline constexpr int kCopyPathArray = 10611;  // a comma in a path given outside a JSON array
inline constexpr int kCopySystemFolder = 10612;
inline constexpr int kCopyTargetNotFound = 10613;
inline constexpr int kMoveRefused = 10701;
inline constexpr int kMoveSourceMissing = 10702;
inline constexpr int kMoveSourceUnreadable = 10703;
inline constexpr int kMoveTargetInvalid = 10704;
inline constexpr int kMoveTargetDenied = 10705;
inline constexpr int kMoveTargetNotFound = 10706;
inline constexpr int kMoveCountLimit = 10707;
inline constexpr int kMoveSubmitFailed = 10708;
inline constexpr int kMovePathArray = 10711;
inline constexpr int kMoveIntoItself = 10712;
inline constexpr int kDataCwdFailed = 10801;  // cd: no configuration, or it cannot be saved; no row

// Tables.
inline constexpr int kTableListFailed = 11201;
inline constexpr int kTableListNotLoggedIn = 11206;
inline constexpr int kTableNameMissing = 11401;
inline constexpr int kTableNotFound = 11402;
inline constexpr int kTableNameNotUnique = 11403;
inline constexpr int kTableWithoutID = 11404;
inline constexpr int kTableInfoFailed = 11405;
inline constexpr int kTableContentFailed = 11406;
inline constexpr int kTableInfoNotLoggedIn = 11407;

// Images.
inline constexpr int kImageListFailed = 20001;  // private list look-ups and exports
inline constexpr int kImageInfoFailed = 20101;
inline constexpr int kImageNameOrURLMissing = 20201;
inline constexpr int kImageNotFound = 20202;
inline constexpr int kPublicImageQueryFailed = 20301;
inline constexpr int kPublicImageNotFound = 20302;

// Workflow catalogue.
inline constexpr int kWdlListFailed = 30001;        // list look-ups and exports; a workflow not found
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
// Input the workflow commands cannot use: edit's identifier or current version
// missing, or a name matching several workflows; a run that would submit
// nothing; a shard log asked without -n.
inline constexpr int kWdlBadInput = 30604;
inline constexpr int kWdlEditBadName = 30605;
inline constexpr int kWdlEditBadValue = 30606;  // a yes/no field
inline constexpr int kWdlEditBadVersion = 30607;

// Workflow tasks.
inline constexpr int kWdlTaskNotFound = 30901;
inline constexpr int kWdlTaskParameter = 30904;  // no usable task id

// Projects.
inline constexpr int kProjectCreateParameter = 40201;  // name or billing group missing, bad input
inline constexpr int kProjectCreateNoRegion = 40203;
inline constexpr int kProjectCreateNotLoggedIn = 40205;
inline constexpr int kBillingGroupNotFound = 40207;
inline constexpr int kProjectTagNotPreset = 40208;
inline constexpr int kProjectOmicsNotPreset = 40209;
inline constexpr int kProjectNotFound = 41001;  // switch: also a failed save of the choice
inline constexpr int kProjectNoAccess = 41002;
inline constexpr int kProjectOtherRegion = 41003;
inline constexpr int kProjectSwitchNoRegion = 41004;
inline constexpr int kProjectIdentifierMissing = 41005;
inline constexpr int kProjectSwitchNotLoggedIn = 41006;
inline constexpr int kProjectNameNoMatch = 41007;
inline constexpr int kProjectCurrentFailed = 41101;
inline constexpr int kNoProjectSelected = 41102;
inline constexpr int kProjectNotLoggedIn = 41104;  // project current and the catalog commands
inline constexpr int kProjectListNotLoggedIn = 41201;
inline constexpr int kProjectListNoRegion = 41202;  // no current region and no --zone
inline constexpr int kProjectListRegionUnavailable = 41203;
inline constexpr int kProjectListBadRole = 41207;
inline constexpr int kProjectCodeMissing = 41302;
inline constexpr int kProjectNotFoundOrNoAccess = 41303;

// Session.
inline constexpr int kAuthMissingParameter = 60002;  // no token, or a method other than PAT
inline constexpr int kAuthInvalidToken = 60003;
inline constexpr int kAuthNetworkFailed = 60005;
inline constexpr int kAuthFailed = 60008;
inline constexpr int kAuthParameterError = 60101;  // logout input

// Regions.
inline constexpr int kRegionListEmpty = 70001;
inline constexpr int kRegionNotAvailable = 70101;  // switch: also a failed save of the choice
inline constexpr int kRegionNotLoggedIn = 70102;   // ls and switch
inline constexpr int kRegionEmpty = 70103;
inline constexpr int kRegionCurrentNotLoggedIn = 70201;

// History and tasks.
inline constexpr int kHistoryListFailed = 80001;
inline constexpr int kHistoryLimitWithPage = 80002;  // --limit with --page or --page-size; no row
inline constexpr int kHistoryBadStatus = 80003;      // no row
inline constexpr int kHistoryRecordNotFound = 80101;
inline constexpr int kTaskListFailed = 81001;
inline constexpr int kTaskInfoFailed = 81101;
inline constexpr int kTaskRunFailed = 81201;
inline constexpr int kTaskLogFailed = 81301;

// Billing.
inline constexpr int kBillingListFailed = 82001;
inline constexpr int kBillingNotLoggedIn = 82002;

// The online container.
inline constexpr int kTerminalListFailed = 83001;
inline constexpr int kTerminalNotLoggedIn = 83002;  // no login, no token store, no access token
inline constexpr int kTerminalNoProject = 83003;
inline constexpr int kTerminalOpenFailed = 83004;
inline constexpr int kTerminalCloseFailed = 83005;
inline constexpr int kTerminalNotOpen = 83006;  // no saved url/token, or the token cannot be read
inline constexpr int kTerminalExecFailed = 83007;
inline constexpr int kTerminalReadFailed = 83008;     // read, download
inline constexpr int kTerminalWriteFailed = 83009;    // create, upload, edit
inline constexpr int kTerminalEditNoMatch = 83010;    // edit: missing flags, no or several matches
inline constexpr int kTerminalUserIDMissing = 83011;  // no numeric assistant user id
inline constexpr int kTerminalOtherProject = 83012;
inline constexpr int kTerminalNotReady = 83013;
inline constexpr int kTerminalStatusFailed = 83014;

// Configuration.
inline constexpr int kLanguageBadFormat = 90001;  // a --json language that is no text
inline constexpr int kLanguageUnsupported = 90002;
inline constexpr int kConfigWriteFailed = 90003;

}  // namespace codes
