/*
 * Joins the service modules to the bridge and to the built-in table: plain functions start and
 * stop a module, and VEL_BUILTIN entries are what a game calls. The start steps use the Steam
 * backend, so it has to be usable before they run. The built-ins for cloud files and workshop
 * items check for themselves whether the layer is on. Those that begin slow work return at once; a
 * workshop item request gives an id and its result follows as an event, while cloud sharing and
 * publishing report in the log.
 */
#pragma once
// The Steam service modules: their start and shutdown steps, run by the bridge in its fixed order, and
// their built-ins, registered by the family's table.

#include "Function/Function_Builtin.h"

void Steam_UserStats_Init();
void Steam_UserStats_Update();
void Steam_UserStats_Shutdown();
// The leaderboard table and pending requests, which the statistics module sets up and frees.
void Steam_Leaderboards_Init();
void Steam_Leaderboards_Shutdown();
// Start and shutdown both leave an empty publish record; shutdown first disarms a publish call
// that is still waiting.
void Steam_RemoteStorage_Init();
void Steam_RemoteStorage_Shutdown();
void Steam_Screenshots_Init();
void Steam_Screenshots_Shutdown();
void Steam_Friends_Init();
void Steam_Friends_Shutdown();
// Start registers the item notifications and opens the folders of items already subscribed;
// shutdown takes the notifications away again.
void Steam_UGC_Init();
void Steam_UGC_Shutdown();

// Statistics and achievements.
VEL_BUILTIN(F_SteamStatsReady);
VEL_BUILTIN(F_SteamSetAchievement);
VEL_BUILTIN(F_SteamGetAchievement);
VEL_BUILTIN(F_SteamClearAchievement);
VEL_BUILTIN(F_SteamSetStatInt);
VEL_BUILTIN(F_SteamSetStatFloat);
VEL_BUILTIN(F_SteamSetStatAvgRate);
VEL_BUILTIN(F_SteamGetStatInt);
VEL_BUILTIN(F_SteamGetStatFloat);
VEL_BUILTIN(F_SteamResetAllStats);
VEL_BUILTIN(F_SteamResetAllStatsAchievements);

// Leaderboards.
VEL_BUILTIN(F_SteamCreateLeaderboard);
VEL_BUILTIN(F_SteamUploadScore);
VEL_BUILTIN(F_SteamUploadScoreExt);
VEL_BUILTIN(F_SteamUploadScoreBuffer);
VEL_BUILTIN(F_SteamUploadScoreBufferExt);
VEL_BUILTIN(F_SteamDownloadScores);
VEL_BUILTIN(F_SteamDownloadScoresAroundUser);
VEL_BUILTIN(F_SteamDownloadFriendsScores);

// Overlay, persona names and screenshots.
VEL_BUILTIN(F_SteamActivateOverlay);
VEL_BUILTIN(F_SteamIsOverlayEnabled);
VEL_BUILTIN(F_SteamIsOverlayActivated);
VEL_BUILTIN(F_SteamGetPersonaName);
VEL_BUILTIN(F_SteamActivateOverlayBrowser);
VEL_BUILTIN(F_SteamActivateOverlayUser);
VEL_BUILTIN(F_SteamActivateOverlayStore);
VEL_BUILTIN(F_SteamGetUserPersonaName);
VEL_BUILTIN(F_SteamIsScreenshotRequested);
VEL_BUILTIN(F_SteamSendScreenshot);

// Cloud files and workshop publishing.
VEL_BUILTIN(F_SteamIsCloudEnabledForApp);
VEL_BUILTIN(F_SteamIsCloudEnabledForAccount);
VEL_BUILTIN(F_SteamFilePersisted);
VEL_BUILTIN(F_SteamGetQuotaTotal);
VEL_BUILTIN(F_SteamGetQuotaFree);
VEL_BUILTIN(F_SteamFileWrite);
VEL_BUILTIN(F_SteamFileWriteFile);
VEL_BUILTIN(F_SteamFileRead);
VEL_BUILTIN(F_SteamFileDelete);
VEL_BUILTIN(F_SteamFileExists);
VEL_BUILTIN(F_SteamFileSize);
VEL_BUILTIN(F_SteamFileShare);
VEL_BUILTIN(F_SteamPublishWorkshopFile);

// Workshop items.
VEL_BUILTIN(F_SteamUGCDownload);
VEL_BUILTIN(F_SteamUGCCreateItem);
// Gives the update handle that the SetItem built-ins, the submit and the progress query take as
// their first argument. The fields are set between the start and the submit.
VEL_BUILTIN(F_SteamUGCStartItemUpdate);
VEL_BUILTIN(F_SteamUGCSetItemTitle);
VEL_BUILTIN(F_SteamUGCSetItemDescription);
VEL_BUILTIN(F_SteamUGCSetItemVisibility);
VEL_BUILTIN(F_SteamUGCSetItemTags);
VEL_BUILTIN(F_SteamUGCSetItemContent);
VEL_BUILTIN(F_SteamUGCSetItemPreview);
VEL_BUILTIN(F_SteamUGCSubmitItemUpdate);
VEL_BUILTIN(F_SteamUGCGetItemUpdateProgress);
VEL_BUILTIN(F_SteamUGCSubscribeItem);
VEL_BUILTIN(F_SteamUGCUnsubscribeItem);
VEL_BUILTIN(F_SteamUGCNumSubscribedItems);
VEL_BUILTIN(F_SteamUGCGetSubscribedItems);
// Besides answering, this makes an installed item's folder readable to the game.
VEL_BUILTIN(F_SteamUGCGetItemInstallInfo);
VEL_BUILTIN(F_SteamUGCGetItemUpdateInfo);

// Workshop queries and item details.
VEL_BUILTIN(F_SteamUGCRequestItemDetails);
VEL_BUILTIN(F_SteamUGCCreateQueryUser);
VEL_BUILTIN(F_SteamUGCCreateQueryUserEx);
VEL_BUILTIN(F_SteamUGCCreateQueryAll);
VEL_BUILTIN(F_SteamUGCCreateQueryAllEx);
VEL_BUILTIN(F_SteamUGCQuerySetCloudFilenameFilter);
VEL_BUILTIN(F_SteamUGCQuerySetMatchAnyTag);
VEL_BUILTIN(F_SteamUGCQuerySetSearchText);
VEL_BUILTIN(F_SteamUGCQuerySetRankedByTrendDays);
VEL_BUILTIN(F_SteamUGCQueryAddRequiredTag);
VEL_BUILTIN(F_SteamUGCQueryAddExcludedTag);
VEL_BUILTIN(F_SteamUGCQuerySetReturnLongDescription);
VEL_BUILTIN(F_SteamUGCQuerySetReturnTotalOnly);
VEL_BUILTIN(F_SteamUGCQuerySetAllowCachedResponse);
VEL_BUILTIN(F_SteamUGCSendQuery);
