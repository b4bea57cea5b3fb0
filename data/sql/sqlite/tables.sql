-- Tables of a new database at schema version 5. The views, triggers and indexes follow in
-- objects.sql; the reading procedures are query texts the program carries (procedures/).
-- Date-times are stored as text "yyyy-MM-dd HH:mm:ss.zzz" (wall clock, no zone) in columns
-- declared DATETIME, GUIDs as text in columns declared UNIQUEIDENTIFIER.
CREATE TABLE "SchedulerTable" (
    "GUID" UNIQUEIDENTIFIER NOT NULL,
    "ParentGUID" UNIQUEIDENTIFIER NULL,
    "Caption" VARCHAR(200) NULL,
    "EventType" INTEGER NULL,
    "Start" DATETIME NULL,
    "Finish" DATETIME NULL,
    "LabelColor" INTEGER NULL,
    "Location" VARCHAR(100) NULL,
    "Message" VARCHAR(400) NULL,
    "Options" INTEGER NULL,
    "RecurrenceIndex" INTEGER NULL,
    "RecurrenceInfo" TEXT NULL,
    "ResourceID" INTEGER NULL,
    "State" INTEGER NULL,
    "OwnerID" INTEGER NULL,
    "CreationDate" DATETIME NULL,
    "CreationBy" VARCHAR(50) NULL,
    "UpdateDate" DATETIME NULL,
    "UpdateBy" VARCHAR(50) NULL,
    "Deleted" INTEGER NULL,
    "DeletionDate" DATETIME NULL,
    "DeletionBy" VARCHAR(50) NULL,
    "OutlookId" VARCHAR(140) COLLATE NOCASE NULL,
    "OutlookDate" DATETIME NULL,
    "IsSynced" BIT NULL,
    "ReminderDate" DATETIME NULL,
    "ReminderMinutesBeforeStart" INTEGER NULL,
    "RecurrenceEnd" DATETIME NULL,
    CONSTRAINT "PK_SchedulerTable" PRIMARY KEY ("GUID")
);
GO
CREATE TABLE "ResourcesTable" (
    "ID" INTEGER NOT NULL CONSTRAINT "PK_ResourcesTable" PRIMARY KEY AUTOINCREMENT,
    "Name" VARCHAR(100) NULL,
    "Color" INTEGER NULL,
    "Image" IMAGE NULL,
    "Order" INTEGER NULL,
    "CreationDate" DATETIME NULL,
    "CreationBy" VARCHAR(50) NULL,
    "UpdateDate" DATETIME NULL,
    "UpdateBy" VARCHAR(50) NULL,
    "Deleted" BIT NULL,
    "DeletionDate" DATETIME NULL,
    "DeletionBy" VARCHAR(50) NULL
);
GO
CREATE TABLE "CustomFields" (
    "ID" INTEGER NOT NULL CONSTRAINT "PK_CustomFields" PRIMARY KEY AUTOINCREMENT,
    "Name" VARCHAR(250) NULL,
    "Type" INTEGER NULL,
    "Order" INTEGER NULL,
    "DefaultValue" VARCHAR(250) NULL,
    "CreationDate" DATETIME NULL,
    "CreationBy" VARCHAR(50) NULL,
    "UpdateDate" DATETIME NULL,
    "UpdateBy" VARCHAR(50) NULL,
    "Deleted" BIT NULL,
    "DeletionDate" DATETIME NULL,
    "DeletionBy" VARCHAR(50) NULL
);
GO
CREATE TABLE "CustomValues" (
    "ID" INTEGER NOT NULL CONSTRAINT "PK_CustomValues" PRIMARY KEY AUTOINCREMENT,
    "SchedulerGUID" UNIQUEIDENTIFIER NULL,
    "CustomFieldsID" INTEGER NULL,
    "Value" TEXT NULL,
    "CreationDate" DATETIME NULL,
    "CreationBy" VARCHAR(50) NULL,
    "UpdateDate" DATETIME NULL,
    "UpdateBy" VARCHAR(50) NULL,
    "Deleted" BIT NULL,
    "DeletionDate" DATETIME NULL,
    "DeletionBy" VARCHAR(50) NULL
);
GO
CREATE TABLE "LocationMRU" (
    "ID" INTEGER NOT NULL CONSTRAINT "PK_LocationMRU" PRIMARY KEY AUTOINCREMENT,
    "Location" TEXT NULL,
    "CreationDate" DATETIME NULL,
    "CreationBy" VARCHAR(50) NULL,
    "UpdateDate" DATETIME NULL,
    "UpdateBy" VARCHAR(50) NULL,
    "Deleted" BIT NULL,
    "DeletionDate" DATETIME NULL,
    "DeletionBy" VARCHAR(50) NULL
);
GO
CREATE TABLE "LabelColor" (
    "LabelColorId" INTEGER NOT NULL CONSTRAINT "PK_LabelColor" PRIMARY KEY AUTOINCREMENT,
    "Color" INTEGER NOT NULL,
    "Label" VARCHAR(100) NULL,
    "CreationDate" DATETIME NULL,
    "CreationBy" VARCHAR(50) NULL,
    "UpdateDate" DATETIME NULL,
    "UpdateBy" VARCHAR(50) NULL,
    "Deleted" BIT NULL,
    "DeletionDate" DATETIME NULL,
    "DeletionBy" VARCHAR(50) NULL
);
GO
CREATE TABLE "PlannerUsers" (
    "UserID" INTEGER NOT NULL CONSTRAINT "PK_PlannerUsers" PRIMARY KEY AUTOINCREMENT,
    "LoginName" VARCHAR(50) NULL,
    "FullName" VARCHAR(100) NULL,
    "Password" VARCHAR(255) NULL,
    "AccessCount" INTEGER NULL,
    "CreatedDate" DATETIME NULL,
    "CreatedTime" DATETIME NULL,
    "Enabled" BIT NULL,
    "LastAccess" DATETIME NULL,
    "LastAccTime" DATETIME NULL,
    "CreationDate" DATETIME NULL,
    "CreationBy" VARCHAR(50) NULL,
    "UpdateDate" DATETIME NULL,
    "UpdateBy" VARCHAR(50) NULL
);
GO
CREATE TABLE "PlannerPermissions" (
    "Permission" VARCHAR(120) COLLATE NOCASE NOT NULL,
    "Items" VARCHAR(200) COLLATE NOCASE NULL,
    "Action" INTEGER NULL,
    "FormName" NVARCHAR(50) COLLATE NOCASE NULL,
    "CreationDate" DATETIME NULL,
    "CreationBy" VARCHAR(50) NULL,
    "UpdateDate" DATETIME NULL,
    "UpdateBy" VARCHAR(50) NULL,
    CONSTRAINT "PK_PlannerPermissions" PRIMARY KEY ("Permission")
);
GO
CREATE TABLE "PlannerUserAccess" (
    "ID" INTEGER NOT NULL CONSTRAINT "PK_PlannerUserAccess" PRIMARY KEY AUTOINCREMENT,
    "UserName" VARCHAR(50) NULL,
    "Permission" VARCHAR(120) COLLATE NOCASE NOT NULL,
    "CreationDate" DATETIME NULL,
    "CreationBy" VARCHAR(50) NULL,
    "UpdateDate" DATETIME NULL,
    "UpdateBy" VARCHAR(50) NULL,
    CONSTRAINT "FK_PlannerUserAccess_PlannerPermissions" FOREIGN KEY ("Permission")
        REFERENCES "PlannerPermissions" ("Permission") ON UPDATE CASCADE ON DELETE CASCADE
);
GO
CREATE TABLE "PlannerGroups" (
    "GroupID" INTEGER NOT NULL CONSTRAINT "PK_PlannerGroups" PRIMARY KEY AUTOINCREMENT,
    "GroupName" NVARCHAR(50) NULL,
    "Description" NVARCHAR(100) NULL,
    "CreationDate" DATETIME NULL,
    "CreationBy" VARCHAR(50) NULL,
    "UpdateDate" DATETIME NULL,
    "UpdateBy" VARCHAR(50) NULL
);
GO
CREATE TABLE "PlannerGroupAccess" (
    "ID" INTEGER NOT NULL CONSTRAINT "PK_PlannerGroupAccess" PRIMARY KEY AUTOINCREMENT,
    "GroupName" NVARCHAR(50) NULL,
    "Permission" VARCHAR(120) COLLATE NOCASE NOT NULL,
    "CreationDate" DATETIME NULL,
    "CreationBy" VARCHAR(50) NULL,
    "UpdateDate" DATETIME NULL,
    "UpdateBy" VARCHAR(50) NULL,
    CONSTRAINT "FK_PlannerGroupAccess_PlannerPermissions" FOREIGN KEY ("Permission")
        REFERENCES "PlannerPermissions" ("Permission") ON UPDATE CASCADE ON DELETE CASCADE
);
GO
CREATE TABLE "PlannerGroupMembers" (
    "ID" INTEGER NOT NULL CONSTRAINT "PK_PlannerGroupMembers" PRIMARY KEY AUTOINCREMENT,
    "GroupName" NVARCHAR(50) NULL,
    "UserName" VARCHAR(50) NULL,
    "CreationDate" DATETIME NULL,
    "CreationBy" VARCHAR(50) NULL,
    "UpdateDate" DATETIME NULL,
    "UpdateBy" VARCHAR(50) NULL
);
GO
CREATE TABLE "DBVERSION" (
    "Version" INTEGER NOT NULL
);
GO
INSERT INTO "DBVERSION" ("Version") VALUES (5);
GO
