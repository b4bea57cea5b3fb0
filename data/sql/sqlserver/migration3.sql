-- Migration from schema version 3 to 4: label colours, reminder columns, the final loading
-- procedure and triggers, wider permission names, the permission catalogue, and the indexes
-- for loading a week. Every step tests what exists, so that a second run changes nothing.
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
IF NOT EXISTS (SELECT * FROM dbo.sysobjects WHERE id = OBJECT_ID(N'[dbo].[LabelColor]')
               AND OBJECTPROPERTY(id, N'IsUserTable') = 1)
BEGIN
CREATE TABLE [dbo].[LabelColor] (
    [LabelColorId] [int] IDENTITY(1,1) NOT NULL,
    [Color] [int] NOT NULL,
    [Label] [varchar](100) NULL,
    [CreationDate] [datetime] NULL,
    [CreationBy] [varchar](50) NULL,
    [UpdateDate] [datetime] NULL,
    [UpdateBy] [varchar](50) NULL,
    [Deleted] [bit] NULL,
    [DeletionDate] [datetime] NULL,
    [DeletionBy] [varchar](50) NULL,
    CONSTRAINT [PK_LabelColor] PRIMARY KEY CLUSTERED ([LabelColorId])
) ON [PRIMARY]
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
IF NOT EXISTS (SELECT * FROM dbo.sysobjects WHERE id = OBJECT_ID(N'[dbo].[VW_LabelColor]')
               AND OBJECTPROPERTY(id, N'IsView') = 1)
    EXEC dbo.sp_executesql @statement = N'CREATE VIEW [dbo].[VW_LabelColor] WITH VIEW_METADATA AS
SELECT dbo.LabelColor.* FROM dbo.LabelColor WHERE isnull(Deleted, 0) = 0'
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
IF NOT EXISTS (SELECT * FROM dbo.sysobjects WHERE id = OBJECT_ID(N'[dbo].[setCreationLabelColor]')
               AND OBJECTPROPERTY(id, N'IsTrigger') = 1)
    EXEC dbo.sp_executesql @statement = N'CREATE TRIGGER [dbo].[setCreationLabelColor] ON [dbo].[LabelColor] FOR INSERT AS
BEGIN
    SET NOCOUNT ON
    ALTER TABLE [dbo].[LabelColor] DISABLE TRIGGER [setUpdateLabelColor]
    UPDATE [dbo].[LabelColor] SET [CreationDate] = getdate(), [CreationBy] = SUSER_SNAME()
    WHERE [LabelColorId] IN (SELECT [LabelColorId] FROM inserted)
    ALTER TABLE [dbo].[LabelColor] ENABLE TRIGGER [setUpdateLabelColor]
END'
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
IF NOT EXISTS (SELECT * FROM dbo.sysobjects WHERE id = OBJECT_ID(N'[dbo].[setUpdateLabelColor]')
               AND OBJECTPROPERTY(id, N'IsTrigger') = 1)
    EXEC dbo.sp_executesql @statement = N'CREATE TRIGGER [dbo].[setUpdateLabelColor] ON [dbo].[LabelColor] FOR UPDATE AS
BEGIN
    SET NOCOUNT ON
    IF UPDATE([Deleted])
    BEGIN
        UPDATE [dbo].[LabelColor] SET [DeletionDate] = getdate(), [DeletionBy] = SUSER_SNAME()
        WHERE [LabelColorId] IN (SELECT [LabelColorId] FROM inserted WHERE [Deleted] = 1)
        RETURN
    END
    UPDATE [dbo].[LabelColor]
    SET [UpdateDate] = getdate(), [UpdateBy] = SUSER_SNAME(), [DeletionDate] = NULL, [DeletionBy] = NULL
    WHERE [LabelColorId] IN (SELECT [LabelColorId] FROM inserted)
END'
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
IF NOT EXISTS (SELECT * FROM dbo.sysobjects WHERE id = OBJECT_ID(N'[dbo].[setDeleteVW_LabelColor]')
               AND OBJECTPROPERTY(id, N'IsTrigger') = 1)
    EXEC dbo.sp_executesql @statement = N'CREATE TRIGGER [dbo].[setDeleteVW_LabelColor] ON [dbo].[VW_LabelColor] INSTEAD OF DELETE AS
BEGIN
    SET NOCOUNT ON
    UPDATE [dbo].[VW_LabelColor] SET [Deleted] = 1 WHERE [LabelColorId] IN (SELECT [LabelColorId] FROM deleted)
END'
GO
IF NOT EXISTS (SELECT * FROM dbo.syscolumns C INNER JOIN dbo.sysobjects O ON C.id = O.id
               WHERE O.name = 'SchedulerTable' AND C.name = 'ReminderDate')
BEGIN
    ALTER TABLE [dbo].[SchedulerTable] ADD [ReminderDate] [datetime] NULL
    EXEC sp_refreshview N'dbo.VW_SchedulerTable'
END
GO
IF NOT EXISTS (SELECT * FROM dbo.syscolumns C INNER JOIN dbo.sysobjects O ON C.id = O.id
               WHERE O.name = 'SchedulerTable' AND C.name = 'ReminderMinutesBeforeStart')
BEGIN
    ALTER TABLE [dbo].[SchedulerTable] ADD [ReminderMinutesBeforeStart] [int] NULL
    EXEC sp_refreshview N'dbo.VW_SchedulerTable'
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
-- Events to load. Events whose reminder falls due within a day are always returned for every
-- live resource. Written as disjoint branches joined by UNION ALL so that each uses its own
-- index. @EndDate before @StartDate means that dates do not restrict the result.
ALTER PROCEDURE [dbo].[SP_GetSchedulerData]
    @StartDate datetime,
    @EndDate datetime,
    @ResourceIDs nvarchar(max)
AS
BEGIN
    SET NOCOUNT ON
    DECLARE @DueBy datetime
    SET @DueBy = DATEADD(day, 1, getdate())
    IF @EndDate < @StartDate
    BEGIN
        IF @ResourceIDs = '*'
            SELECT * FROM dbo.VW_SchedulerTable
            WHERE ResourceID IN (SELECT ID FROM dbo.VW_ResourcesTable)
        ELSE
            SELECT * FROM dbo.VW_SchedulerTable
            WHERE ResourceID IN (SELECT string FROM dbo.ZVKParseString(@ResourceIDs, ','))
            UNION ALL
            SELECT * FROM dbo.VW_SchedulerTable
            WHERE (Options & 4) > 0 AND ReminderDate <= @DueBy
              AND ResourceID IN (SELECT ID FROM dbo.VW_ResourcesTable)
              AND ResourceID NOT IN (SELECT string FROM dbo.ZVKParseString(@ResourceIDs, ','))
    END
    ELSE IF @ResourceIDs = '*'
        SELECT * FROM dbo.VW_SchedulerTable
        WHERE ResourceID IN (SELECT ID FROM dbo.VW_ResourcesTable)
          AND isnull(EventType, 0) = 0 AND Finish >= @StartDate AND Start <= @EndDate
        UNION ALL
        SELECT * FROM dbo.VW_SchedulerTable
        WHERE ResourceID IN (SELECT ID FROM dbo.VW_ResourcesTable) AND EventType <> 0
        UNION ALL
        SELECT * FROM dbo.VW_SchedulerTable
        WHERE (Options & 4) > 0 AND ReminderDate <= @DueBy
          AND ResourceID IN (SELECT ID FROM dbo.VW_ResourcesTable)
          AND CASE WHEN (Finish >= @StartDate AND Start <= @EndDate) OR EventType <> 0
                   THEN 1 ELSE 0 END = 0
    ELSE
        SELECT * FROM dbo.VW_SchedulerTable
        WHERE ResourceID IN (SELECT string FROM dbo.ZVKParseString(@ResourceIDs, ','))
          AND isnull(EventType, 0) = 0 AND Finish >= @StartDate AND Start <= @EndDate
        UNION ALL
        SELECT * FROM dbo.VW_SchedulerTable
        WHERE ResourceID IN (SELECT string FROM dbo.ZVKParseString(@ResourceIDs, ','))
          AND EventType <> 0
        UNION ALL
        SELECT * FROM dbo.VW_SchedulerTable
        WHERE (Options & 4) > 0 AND ReminderDate <= @DueBy
          AND ResourceID IN (SELECT ID FROM dbo.VW_ResourcesTable)
          AND CASE WHEN ResourceID IN (SELECT string FROM dbo.ZVKParseString(@ResourceIDs, ','))
                         AND ((Finish >= @StartDate AND Start <= @EndDate) OR EventType <> 0)
                   THEN 1 ELSE 0 END = 0
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
ALTER TRIGGER [dbo].[setCreationLocationMRU] ON [dbo].[LocationMRU] FOR INSERT AS
BEGIN
    SET NOCOUNT ON
    ALTER TABLE [dbo].[LocationMRU] DISABLE TRIGGER [setUpdateLocationMRU]
    UPDATE [dbo].[LocationMRU] SET [CreationDate] = getdate(), [CreationBy] = SUSER_SNAME()
    WHERE [ID] IN (SELECT [ID] FROM inserted)
    ALTER TABLE [dbo].[LocationMRU] ENABLE TRIGGER [setUpdateLocationMRU]
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
ALTER TRIGGER [dbo].[setUpdateLocationMRU] ON [dbo].[LocationMRU] FOR UPDATE AS
BEGIN
    SET NOCOUNT ON
    IF UPDATE([Deleted])
    BEGIN
        UPDATE [dbo].[LocationMRU] SET [DeletionDate] = getdate(), [DeletionBy] = SUSER_SNAME()
        WHERE [ID] IN (SELECT [ID] FROM inserted WHERE [Deleted] = 1)
        RETURN
    END
    UPDATE [dbo].[LocationMRU]
    SET [UpdateDate] = getdate(), [UpdateBy] = SUSER_SNAME(), [DeletionDate] = NULL, [DeletionBy] = NULL
    WHERE [ID] IN (SELECT [ID] FROM inserted)
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
ALTER TRIGGER [dbo].[setCreationPlannerGroupAccess] ON [dbo].[PlannerGroupAccess] FOR INSERT AS
BEGIN
    SET NOCOUNT ON
    ALTER TABLE [dbo].[PlannerGroupAccess] DISABLE TRIGGER [setUpdatePlannerGroupAccess]
    UPDATE [dbo].[PlannerGroupAccess] SET [CreationDate] = getdate(), [CreationBy] = SUSER_SNAME()
    WHERE [ID] IN (SELECT [ID] FROM inserted)
    ALTER TABLE [dbo].[PlannerGroupAccess] ENABLE TRIGGER [setUpdatePlannerGroupAccess]
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
ALTER TRIGGER [dbo].[setUpdatePlannerGroupAccess] ON [dbo].[PlannerGroupAccess] FOR UPDATE AS
BEGIN
    SET NOCOUNT ON
    UPDATE [dbo].[PlannerGroupAccess] SET [UpdateDate] = getdate(), [UpdateBy] = SUSER_SNAME()
    WHERE [ID] IN (SELECT [ID] FROM inserted)
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
ALTER TRIGGER [dbo].[setCreationPlannerGroupMembers] ON [dbo].[PlannerGroupMembers] FOR INSERT AS
BEGIN
    SET NOCOUNT ON
    ALTER TABLE [dbo].[PlannerGroupMembers] DISABLE TRIGGER [setUpdatePlannerGroupMembers]
    UPDATE [dbo].[PlannerGroupMembers] SET [CreationDate] = getdate(), [CreationBy] = SUSER_SNAME()
    WHERE [ID] IN (SELECT [ID] FROM inserted)
    ALTER TABLE [dbo].[PlannerGroupMembers] ENABLE TRIGGER [setUpdatePlannerGroupMembers]
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
ALTER TRIGGER [dbo].[setUpdatePlannerGroupMembers] ON [dbo].[PlannerGroupMembers] FOR UPDATE AS
BEGIN
    SET NOCOUNT ON
    UPDATE [dbo].[PlannerGroupMembers] SET [UpdateDate] = getdate(), [UpdateBy] = SUSER_SNAME()
    WHERE [ID] IN (SELECT [ID] FROM inserted)
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
ALTER TRIGGER [dbo].[setCreationPlannerGroups] ON [dbo].[PlannerGroups] FOR INSERT AS
BEGIN
    SET NOCOUNT ON
    ALTER TABLE [dbo].[PlannerGroups] DISABLE TRIGGER [setUpdatePlannerGroups]
    UPDATE [dbo].[PlannerGroups] SET [CreationDate] = getdate(), [CreationBy] = SUSER_SNAME()
    WHERE [GroupID] IN (SELECT [GroupID] FROM inserted)
    ALTER TABLE [dbo].[PlannerGroups] ENABLE TRIGGER [setUpdatePlannerGroups]
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
ALTER TRIGGER [dbo].[setUpdatePlannerGroups] ON [dbo].[PlannerGroups] FOR UPDATE AS
BEGIN
    SET NOCOUNT ON
    UPDATE [dbo].[PlannerGroups] SET [UpdateDate] = getdate(), [UpdateBy] = SUSER_SNAME()
    WHERE [GroupID] IN (SELECT [GroupID] FROM inserted)
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
ALTER TRIGGER [dbo].[setCreationPlannerPermissions] ON [dbo].[PlannerPermissions] FOR INSERT AS
BEGIN
    SET NOCOUNT ON
    ALTER TABLE [dbo].[PlannerPermissions] DISABLE TRIGGER [setUpdatePlannerPermissions]
    UPDATE [dbo].[PlannerPermissions] SET [CreationDate] = getdate(), [CreationBy] = SUSER_SNAME()
    WHERE [Permission] IN (SELECT [Permission] FROM inserted)
    ALTER TABLE [dbo].[PlannerPermissions] ENABLE TRIGGER [setUpdatePlannerPermissions]
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
ALTER TRIGGER [dbo].[setUpdatePlannerPermissions] ON [dbo].[PlannerPermissions] FOR UPDATE AS
BEGIN
    SET NOCOUNT ON
    UPDATE [dbo].[PlannerPermissions] SET [UpdateDate] = getdate(), [UpdateBy] = SUSER_SNAME()
    WHERE [Permission] IN (SELECT [Permission] FROM inserted)
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
ALTER TRIGGER [dbo].[setCreationPlannerUserAccess] ON [dbo].[PlannerUserAccess] FOR INSERT AS
BEGIN
    SET NOCOUNT ON
    ALTER TABLE [dbo].[PlannerUserAccess] DISABLE TRIGGER [setUpdatePlannerUserAccess]
    UPDATE [dbo].[PlannerUserAccess] SET [CreationDate] = getdate(), [CreationBy] = SUSER_SNAME()
    WHERE [ID] IN (SELECT [ID] FROM inserted)
    ALTER TABLE [dbo].[PlannerUserAccess] ENABLE TRIGGER [setUpdatePlannerUserAccess]
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
ALTER TRIGGER [dbo].[setUpdatePlannerUserAccess] ON [dbo].[PlannerUserAccess] FOR UPDATE AS
BEGIN
    SET NOCOUNT ON
    UPDATE [dbo].[PlannerUserAccess] SET [UpdateDate] = getdate(), [UpdateBy] = SUSER_SNAME()
    WHERE [ID] IN (SELECT [ID] FROM inserted)
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
ALTER TRIGGER [dbo].[setCreationPlannerUsers] ON [dbo].[PlannerUsers] FOR INSERT AS
BEGIN
    SET NOCOUNT ON
    ALTER TABLE [dbo].[PlannerUsers] DISABLE TRIGGER [setUpdatePlannerUsers]
    UPDATE [dbo].[PlannerUsers] SET [CreationDate] = getdate(), [CreationBy] = SUSER_SNAME()
    WHERE [UserID] IN (SELECT [UserID] FROM inserted)
    ALTER TABLE [dbo].[PlannerUsers] ENABLE TRIGGER [setUpdatePlannerUsers]
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
ALTER TRIGGER [dbo].[setUpdatePlannerUsers] ON [dbo].[PlannerUsers] FOR UPDATE AS
BEGIN
    SET NOCOUNT ON
    UPDATE [dbo].[PlannerUsers] SET [UpdateDate] = getdate(), [UpdateBy] = SUSER_SNAME()
    WHERE [UserID] IN (SELECT [UserID] FROM inserted)
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
ALTER TRIGGER [dbo].[setCreationResourcesTable] ON [dbo].[ResourcesTable] FOR INSERT AS
BEGIN
    SET NOCOUNT ON
    ALTER TABLE [dbo].[ResourcesTable] DISABLE TRIGGER [setUpdateResourcesTable]
    UPDATE [dbo].[ResourcesTable] SET [CreationDate] = getdate(), [CreationBy] = SUSER_SNAME()
    WHERE [ID] IN (SELECT [ID] FROM inserted)
    ALTER TABLE [dbo].[ResourcesTable] ENABLE TRIGGER [setUpdateResourcesTable]
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
ALTER TRIGGER [dbo].[setUpdateResourcesTable] ON [dbo].[ResourcesTable] FOR UPDATE AS
BEGIN
    SET NOCOUNT ON
    IF UPDATE([Deleted])
    BEGIN
        UPDATE [dbo].[ResourcesTable] SET [DeletionDate] = getdate(), [DeletionBy] = SUSER_SNAME()
        WHERE [ID] IN (SELECT [ID] FROM inserted WHERE [Deleted] = 1)
        RETURN
    END
    UPDATE [dbo].[ResourcesTable]
    SET [UpdateDate] = getdate(), [UpdateBy] = SUSER_SNAME(), [DeletionDate] = NULL, [DeletionBy] = NULL
    WHERE [ID] IN (SELECT [ID] FROM inserted)
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
ALTER TRIGGER [dbo].[setCreationSchedulerTable] ON [dbo].[SchedulerTable] FOR INSERT AS
BEGIN
    SET NOCOUNT ON
    ALTER TABLE [dbo].[SchedulerTable] DISABLE TRIGGER [setUpdateSchedulerTable]
    UPDATE [dbo].[SchedulerTable] SET [CreationDate] = getdate(), [CreationBy] = SUSER_SNAME()
    WHERE [GUID] IN (SELECT [GUID] FROM inserted)
    ALTER TABLE [dbo].[SchedulerTable] ENABLE TRIGGER [setUpdateSchedulerTable]
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
ALTER TRIGGER [dbo].[setUpdateSchedulerTable] ON [dbo].[SchedulerTable] FOR UPDATE AS
BEGIN
    SET NOCOUNT ON
    IF UPDATE([Deleted])
    BEGIN
        UPDATE [dbo].[SchedulerTable] SET [DeletionDate] = getdate(), [DeletionBy] = SUSER_SNAME()
        WHERE [GUID] IN (SELECT [GUID] FROM inserted WHERE [Deleted] = 1)
        RETURN
    END
    UPDATE [dbo].[SchedulerTable]
    SET [UpdateDate] = getdate(), [UpdateBy] = SUSER_SNAME(), [DeletionDate] = NULL, [DeletionBy] = NULL
    WHERE [GUID] IN (SELECT [GUID] FROM inserted)
    IF NOT UPDATE([IsSynced])
        UPDATE [dbo].[SchedulerTable] SET [IsSynced] = 0 WHERE [GUID] IN (SELECT [GUID] FROM inserted)
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
ALTER TRIGGER [dbo].[setCreationCustomFields] ON [dbo].[CustomFields] FOR INSERT AS
BEGIN
    SET NOCOUNT ON
    ALTER TABLE [dbo].[CustomFields] DISABLE TRIGGER [setUpdateCustomFields]
    UPDATE [dbo].[CustomFields] SET [CreationDate] = getdate(), [CreationBy] = SUSER_SNAME()
    WHERE [ID] IN (SELECT [ID] FROM inserted)
    ALTER TABLE [dbo].[CustomFields] ENABLE TRIGGER [setUpdateCustomFields]
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
ALTER TRIGGER [dbo].[setUpdateCustomFields] ON [dbo].[CustomFields] FOR UPDATE AS
BEGIN
    SET NOCOUNT ON
    IF UPDATE([Deleted])
    BEGIN
        UPDATE [dbo].[CustomFields] SET [DeletionDate] = getdate(), [DeletionBy] = SUSER_SNAME()
        WHERE [ID] IN (SELECT [ID] FROM inserted WHERE [Deleted] = 1)
        RETURN
    END
    UPDATE [dbo].[CustomFields]
    SET [UpdateDate] = getdate(), [UpdateBy] = SUSER_SNAME(), [DeletionDate] = NULL, [DeletionBy] = NULL
    WHERE [ID] IN (SELECT [ID] FROM inserted)
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
ALTER TRIGGER [dbo].[setCreationCustomValues] ON [dbo].[CustomValues] FOR INSERT AS
BEGIN
    SET NOCOUNT ON
    ALTER TABLE [dbo].[CustomValues] DISABLE TRIGGER [setUpdateCustomValues]
    UPDATE [dbo].[CustomValues] SET [CreationDate] = getdate(), [CreationBy] = SUSER_SNAME()
    WHERE [ID] IN (SELECT [ID] FROM inserted)
    ALTER TABLE [dbo].[CustomValues] ENABLE TRIGGER [setUpdateCustomValues]
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
ALTER TRIGGER [dbo].[setUpdateCustomValues] ON [dbo].[CustomValues] FOR UPDATE AS
BEGIN
    SET NOCOUNT ON
    IF UPDATE([Deleted])
    BEGIN
        UPDATE [dbo].[CustomValues] SET [DeletionDate] = getdate(), [DeletionBy] = SUSER_SNAME()
        WHERE [ID] IN (SELECT [ID] FROM inserted WHERE [Deleted] = 1)
        RETURN
    END
    UPDATE [dbo].[CustomValues]
    SET [UpdateDate] = getdate(), [UpdateBy] = SUSER_SNAME(), [DeletionDate] = NULL, [DeletionBy] = NULL
    WHERE [ID] IN (SELECT [ID] FROM inserted)
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
ALTER TRIGGER [dbo].[setDeleteVW_CustomFields] ON [dbo].[VW_CustomFields] INSTEAD OF DELETE AS
BEGIN
    SET NOCOUNT ON
    UPDATE [dbo].[VW_CustomFields] SET [Deleted] = 1 WHERE [ID] IN (SELECT [ID] FROM deleted)
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
ALTER TRIGGER [dbo].[setDeleteVW_LocationMRU] ON [dbo].[VW_LocationMRU] INSTEAD OF DELETE AS
BEGIN
    SET NOCOUNT ON
    UPDATE [dbo].[VW_LocationMRU] SET [Deleted] = 1 WHERE [ID] IN (SELECT [ID] FROM deleted)
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
ALTER TRIGGER [dbo].[setDeleteVW_ResourcesTable] ON [dbo].[VW_ResourcesTable] INSTEAD OF DELETE AS
BEGIN
    SET NOCOUNT ON
    UPDATE [dbo].[VW_ResourcesTable] SET [Deleted] = 1 WHERE [ID] IN (SELECT [ID] FROM deleted)
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
ALTER TRIGGER [dbo].[setDeleteVW_SchedulerTable] ON [dbo].[VW_SchedulerTable] INSTEAD OF DELETE AS
BEGIN
    SET NOCOUNT ON
    UPDATE [dbo].[VW_SchedulerTable] SET [Deleted] = 1 WHERE [GUID] IN (SELECT [GUID] FROM deleted)
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
ALTER TRIGGER [dbo].[setDeleteVW_CustomValues] ON [dbo].[VW_CustomValues] INSTEAD OF DELETE AS
BEGIN
    SET NOCOUNT ON
    UPDATE [dbo].[VW_CustomValues] SET [Deleted] = 1 WHERE [ID] IN (SELECT [ID] FROM deleted)
END
GO
IF EXISTS (SELECT * FROM dbo.sysobjects WHERE id = OBJECT_ID(N'[dbo].[SP_RecreateViews]')
           AND OBJECTPROPERTY(id, N'IsProcedure') = 1)
    DROP PROCEDURE [dbo].[SP_RecreateViews]
GO
ALTER TABLE [dbo].[PlannerGroupAccess] DROP CONSTRAINT [FK_PlannerGroupAccess_PlannerPermissions]
GO
ALTER TABLE [dbo].[PlannerUserAccess] DROP CONSTRAINT [FK_PlannerUserAccess_PlannerPermissions]
GO
ALTER TABLE [dbo].[PlannerPermissions] DROP CONSTRAINT [PK_PlannerPermissions]
GO
ALTER TABLE [dbo].[PlannerPermissions]
    ALTER COLUMN [Permission] [varchar](120) COLLATE SQL_Latin1_General_CP1_CI_AS NOT NULL
GO
ALTER TABLE [dbo].[PlannerGroupAccess]
    ALTER COLUMN [Permission] [varchar](120) COLLATE SQL_Latin1_General_CP1_CI_AS NOT NULL
GO
ALTER TABLE [dbo].[PlannerUserAccess]
    ALTER COLUMN [Permission] [varchar](120) COLLATE SQL_Latin1_General_CP1_CI_AS NOT NULL
GO
ALTER TABLE [dbo].[PlannerPermissions]
    ADD CONSTRAINT [PK_PlannerPermissions] PRIMARY KEY CLUSTERED ([Permission]) ON [PRIMARY]
GO
ALTER TABLE [dbo].[PlannerGroupAccess] WITH CHECK
    ADD CONSTRAINT [FK_PlannerGroupAccess_PlannerPermissions] FOREIGN KEY ([Permission])
    REFERENCES [dbo].[PlannerPermissions] ([Permission]) ON UPDATE CASCADE ON DELETE CASCADE
GO
ALTER TABLE [dbo].[PlannerUserAccess] WITH CHECK
    ADD CONSTRAINT [FK_PlannerUserAccess_PlannerPermissions] FOREIGN KEY ([Permission])
    REFERENCES [dbo].[PlannerPermissions] ([Permission]) ON UPDATE CASCADE ON DELETE CASCADE
GO
-- The permission catalogue: three permissions per live resource, the fixed command permissions
-- under their current names, and no permission left over for a resource that is gone. Grants
-- follow renames and deletions through the cascading foreign keys.
INSERT INTO [dbo].[PlannerPermissions] ([Permission], [Items], [Action], [FormName])
SELECT DISTINCT 'Reminders of ' + R.[Name], NULL, 2, 'ResourcesSchedulerForm'
FROM [dbo].[VW_ResourcesTable] R
WHERE R.[Name] IS NOT NULL AND NOT EXISTS (SELECT * FROM [dbo].[PlannerPermissions] P
                                           WHERE P.[Permission] = 'Reminders of ' + R.[Name])
INSERT INTO [dbo].[PlannerPermissions] ([Permission], [Items], [Action], [FormName])
SELECT DISTINCT 'Edit ' + R.[Name], NULL, 2, 'ResourcesSchedulerForm'
FROM [dbo].[VW_ResourcesTable] R
WHERE R.[Name] IS NOT NULL AND NOT EXISTS (SELECT * FROM [dbo].[PlannerPermissions] P
                                           WHERE P.[Permission] = 'Edit ' + R.[Name])
INSERT INTO [dbo].[PlannerPermissions] ([Permission], [Items], [Action], [FormName])
SELECT DISTINCT 'View ' + R.[Name], NULL, 2, 'ResourcesSchedulerForm'
FROM [dbo].[VW_ResourcesTable] R
WHERE R.[Name] IS NOT NULL AND NOT EXISTS (SELECT * FROM [dbo].[PlannerPermissions] P
                                           WHERE P.[Permission] = 'View ' + R.[Name])
UPDATE [dbo].[PlannerPermissions] SET [Permission] = 'Manage custom fields'
WHERE [Permission] = 'Edit custom fields' AND [Items] = 'bbEditCustomFields' AND [Action] = 1
  AND [FormName] = 'ResourcesSchedulerForm'
  AND NOT EXISTS (SELECT * FROM [dbo].[PlannerPermissions] WHERE [Permission] = 'Manage custom fields')
UPDATE [dbo].[PlannerPermissions] SET [Permission] = 'Manage resources'
WHERE [Permission] = 'Edit resources' AND [Items] = 'bbEditResources' AND [Action] = 1
  AND [FormName] = 'ResourcesSchedulerForm'
  AND NOT EXISTS (SELECT * FROM [dbo].[PlannerPermissions] WHERE [Permission] = 'Manage resources')
UPDATE [dbo].[PlannerPermissions] SET [Permission] = 'Manage users'
WHERE [Permission] = 'User management' AND [Items] = 'bbUserManagement' AND [Action] = 1
  AND [FormName] = 'ResourcesSchedulerForm'
  AND NOT EXISTS (SELECT * FROM [dbo].[PlannerPermissions] WHERE [Permission] = 'Manage users')
DELETE FROM [dbo].[PlannerPermissions]
WHERE [Action] = 2 AND [Permission] LIKE 'Reminders of %'
  AND [Permission] NOT IN (SELECT 'Reminders of ' + [Name] FROM [dbo].[VW_ResourcesTable]
                           WHERE [Name] IS NOT NULL)
DELETE FROM [dbo].[PlannerPermissions]
WHERE [Action] = 2 AND [Permission] LIKE 'Edit %'
  AND [Permission] NOT IN (SELECT 'Edit ' + [Name] FROM [dbo].[VW_ResourcesTable]
                           WHERE [Name] IS NOT NULL)
DELETE FROM [dbo].[PlannerPermissions]
WHERE [Action] = 2 AND [Permission] LIKE 'View %'
  AND [Permission] NOT IN (SELECT 'View ' + [Name] FROM [dbo].[VW_ResourcesTable]
                           WHERE [Name] IS NOT NULL)
GO
-- Indexes for loading a week: events by resource and time, recurrence patterns and exceptions by
-- resource, reminders by due date, custom values by event. None is filtered: a filtered index
-- would make every write fail on a connection with other SET options.
IF NOT EXISTS (SELECT * FROM sys.indexes WHERE name = N'IX_SchedulerTable_ResourceStart')
    CREATE NONCLUSTERED INDEX [IX_SchedulerTable_ResourceStart]
    ON [dbo].[SchedulerTable] ([ResourceID], [Start]) INCLUDE ([Finish], [EventType], [Deleted])
GO
IF NOT EXISTS (SELECT * FROM sys.indexes WHERE name = N'IX_SchedulerTable_ResourceFinish')
    CREATE NONCLUSTERED INDEX [IX_SchedulerTable_ResourceFinish]
    ON [dbo].[SchedulerTable] ([ResourceID], [Finish]) INCLUDE ([Start], [EventType], [Deleted])
GO
IF NOT EXISTS (SELECT * FROM sys.indexes WHERE name = N'IX_SchedulerTable_Patterns')
    CREATE NONCLUSTERED INDEX [IX_SchedulerTable_Patterns]
    ON [dbo].[SchedulerTable] ([EventType], [ResourceID]) INCLUDE ([Deleted])
GO
IF NOT EXISTS (SELECT * FROM sys.indexes WHERE name = N'IX_SchedulerTable_Reminders')
    CREATE NONCLUSTERED INDEX [IX_SchedulerTable_Reminders]
    ON [dbo].[SchedulerTable] ([ReminderDate]) INCLUDE ([Options], [ResourceID], [Deleted])
GO
IF NOT EXISTS (SELECT * FROM sys.indexes WHERE name = N'IX_CustomValues_SchedulerGUID')
    CREATE NONCLUSTERED INDEX [IX_CustomValues_SchedulerGUID]
    ON [dbo].[CustomValues] ([SchedulerGUID], [CustomFieldsID])
GO
-- Resource-ID lists of any length: the list-splitting function takes nvarchar(max), like the
-- procedures that call it.
ALTER FUNCTION [dbo].[ZVKParseString] (@List nvarchar(max), @Delimiter nvarchar(10))
RETURNS @Result TABLE ([string] nvarchar(4000))
AS
BEGIN
    DECLARE @Position int, @Item nvarchar(4000)
    SET @List = isnull(@List, N'') + @Delimiter
    SET @Position = CHARINDEX(@Delimiter, @List)
    WHILE @Position > 0
    BEGIN
        SET @Item = LTRIM(RTRIM(LEFT(@List, @Position - 1)))
        IF @Item <> N''
            INSERT INTO @Result ([string]) VALUES (@Item)
        SET @List = SUBSTRING(@List, @Position + LEN(@Delimiter), LEN(@List))
        SET @Position = CHARINDEX(@Delimiter, @List)
    END
    RETURN
END
GO
