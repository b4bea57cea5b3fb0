-- Migration from schema version 3 to 4, first part: label colours, reminder columns and wider
-- permission names. The program runs objects.sql right after it, which brings the views,
-- triggers, indexes and the permission catalogue to their final form. Every step tests what
-- exists, fails harmlessly or repeats itself, so that a second run changes nothing.
CREATE TABLE IF NOT EXISTS "LabelColor" (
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
ALTER TABLE "SchedulerTable" ADD COLUMN "ReminderDate" DATETIME NULL;
GO
ALTER TABLE "SchedulerTable" ADD COLUMN "ReminderMinutesBeforeStart" INTEGER NULL;
GO
-- Permission names of 120 characters: the three tables are rebuilt as in the previous
-- migration, with foreign keys off while the old tables are dropped. A second run rebuilds
-- them again to the same result.
PRAGMA foreign_keys = OFF;
GO
BEGIN;
CREATE TABLE "Tmp_PlannerPermissions" (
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
INSERT INTO "Tmp_PlannerPermissions"
SELECT "Permission", "Items", "Action", "FormName", "CreationDate", "CreationBy", "UpdateDate",
       "UpdateBy"
FROM "PlannerPermissions";
DROP TABLE "PlannerPermissions";
ALTER TABLE "Tmp_PlannerPermissions" RENAME TO "PlannerPermissions";
CREATE TABLE "Tmp_PlannerUserAccess" (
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
INSERT INTO "Tmp_PlannerUserAccess"
SELECT "ID", "UserName", "Permission", "CreationDate", "CreationBy", "UpdateDate", "UpdateBy"
FROM "PlannerUserAccess";
DROP TABLE "PlannerUserAccess";
ALTER TABLE "Tmp_PlannerUserAccess" RENAME TO "PlannerUserAccess";
CREATE TABLE "Tmp_PlannerGroupAccess" (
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
INSERT INTO "Tmp_PlannerGroupAccess"
SELECT "ID", "GroupName", "Permission", "CreationDate", "CreationBy", "UpdateDate", "UpdateBy"
FROM "PlannerGroupAccess";
DROP TABLE "PlannerGroupAccess";
ALTER TABLE "Tmp_PlannerGroupAccess" RENAME TO "PlannerGroupAccess";
COMMIT;
GO
ROLLBACK;
GO
PRAGMA foreign_keys = ON;
GO
