-- Migration from schema version 1 to 2: Outlook columns of events, resource lists with "*",
-- the synchronisation flag reset, the version table, and the Outlook links of the older
-- synchronisation. Batches are separated by GO lines; a failing batch is skipped.
ALTER TABLE [dbo].[SchedulerTable] ADD [OutlookId] [varchar](140) COLLATE Latin1_General_CI_AS NULL
GO
ALTER TABLE [dbo].[SchedulerTable] ADD [OutlookDate] [datetime] NULL
GO
ALTER TABLE [dbo].[SchedulerTable] ADD [IsSynced] [bit] NULL
GO
SP_REFRESHVIEW VW_SchedulerTable
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
-- Values of one custom field for the events of the listed resources ("*": all) in the period.
ALTER PROCEDURE [dbo].[SP_GetCustomValues]
    @StartDate datetime,
    @EndDate datetime,
    @ResourceIDs nvarchar(max),
    @CustomFieldsID int
AS
BEGIN
    SET NOCOUNT ON
    IF @EndDate < @StartDate
    BEGIN
        IF @ResourceIDs = '*'
            SELECT CV.* FROM dbo.VW_CustomValues CV
            WHERE CV.CustomFieldsID = @CustomFieldsID
        ELSE
            SELECT CV.* FROM dbo.VW_CustomValues CV
            INNER JOIN dbo.VW_SchedulerTable ST ON CV.SchedulerGUID = ST.GUID
            WHERE CV.CustomFieldsID = @CustomFieldsID
              AND ST.ResourceID IN (SELECT string FROM dbo.ZVKParseString(@ResourceIDs, ','))
    END
    ELSE IF @ResourceIDs = '*'
        SELECT CV.* FROM dbo.VW_CustomValues CV
        INNER JOIN dbo.VW_SchedulerTable ST ON CV.SchedulerGUID = ST.GUID
        WHERE CV.CustomFieldsID = @CustomFieldsID
          AND ((ST.Finish >= @StartDate AND ST.Start <= @EndDate) OR (ST.EventType <> 0))
    ELSE
        SELECT CV.* FROM dbo.VW_CustomValues CV
        INNER JOIN dbo.VW_SchedulerTable ST ON CV.SchedulerGUID = ST.GUID
        WHERE CV.CustomFieldsID = @CustomFieldsID
          AND ST.ResourceID IN (SELECT string FROM dbo.ZVKParseString(@ResourceIDs, ','))
          AND ((ST.Finish >= @StartDate AND ST.Start <= @EndDate) OR (ST.EventType <> 0))
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
-- Live resources, all of them for "*"; the client sorts by [Order].
ALTER PROCEDURE [dbo].[SP_GetResources]
    @ResourceIDs nvarchar(max)
AS
BEGIN
    SET NOCOUNT ON
    IF @ResourceIDs = '*'
        SELECT * FROM dbo.VW_ResourcesTable
        -- ORDER BY [Order]
    ELSE
        SELECT * FROM dbo.VW_ResourcesTable
        WHERE ID IN (SELECT string FROM dbo.ZVKParseString(@ResourceIDs, ','))
        -- ORDER BY [Order]
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
-- Events of the listed resources ("*" for every live resource) in the period; recurrence
-- patterns and exceptions whatever the dates. @EndDate before @StartDate: no date restriction.
ALTER PROCEDURE [dbo].[SP_GetSchedulerData]
    @StartDate datetime,
    @EndDate datetime,
    @ResourceIDs nvarchar(max)
AS
BEGIN
    SET NOCOUNT ON
    IF @EndDate < @StartDate
    BEGIN
        IF @ResourceIDs = '*'
            SELECT * FROM dbo.VW_SchedulerTable
            WHERE ResourceID IN (SELECT ID FROM dbo.VW_ResourcesTable)
        ELSE
            SELECT * FROM dbo.VW_SchedulerTable
            WHERE ResourceID IN (SELECT string FROM dbo.ZVKParseString(@ResourceIDs, ','))
    END
    ELSE IF @ResourceIDs = '*'
        SELECT * FROM dbo.VW_SchedulerTable
        WHERE ResourceID IN (SELECT ID FROM dbo.VW_ResourcesTable)
          AND ((Finish >= @StartDate AND Start <= @EndDate) OR (EventType <> 0))
    ELSE
        SELECT * FROM dbo.VW_SchedulerTable
        WHERE ResourceID IN (SELECT string FROM dbo.ZVKParseString(@ResourceIDs, ','))
          AND ((Finish >= @StartDate AND Start <= @EndDate) OR (EventType <> 0))
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
ALTER TRIGGER [dbo].[setUpdateSchedulerTable] ON [dbo].[SchedulerTable] FOR UPDATE AS
BEGIN
    SET NOCOUNT ON
    DECLARE @UserName varchar(50)
    SELECT @UserName = name FROM dbo.sysusers WHERE sid = SUSER_SID()
    IF UPDATE([Deleted])
    BEGIN
        UPDATE [dbo].[SchedulerTable] SET [DeletionDate] = getdate(), [DeletionBy] = @UserName
        WHERE [GUID] IN (SELECT [GUID] FROM inserted WHERE [Deleted] = 1)
        RETURN
    END
    UPDATE [dbo].[SchedulerTable]
    SET [UpdateDate] = getdate(), [UpdateBy] = @UserName, [DeletionDate] = NULL, [DeletionBy] = NULL
    WHERE [GUID] IN (SELECT [GUID] FROM inserted)
    IF NOT UPDATE([IsSynced])
        UPDATE [dbo].[SchedulerTable] SET [IsSynced] = 0 WHERE [GUID] IN (SELECT [GUID] FROM inserted)
END
GO
SET TRANSACTION ISOLATION LEVEL SERIALIZABLE
SET ARITHABORT ON
SET NUMERIC_ROUNDABORT OFF
SET CONCAT_NULL_YIELDS_NULL ON
SET ANSI_NULLS ON
SET ANSI_PADDING ON
SET ANSI_WARNINGS ON
SET QUOTED_IDENTIFIER ON
BEGIN TRANSACTION
CREATE TABLE [dbo].[DBVERSION] (
    [Version] [int] NOT NULL
) ON [PRIMARY]
COMMIT
GO
INSERT INTO [dbo].[DBVERSION] ([Version]) VALUES (2)
GO
UPDATE [dbo].[SchedulerTable]
SET [OutlookId] = (SELECT TOP 1 CONVERT(varchar(140), S.outlookid) FROM dbo.vw_syncids S
                   WHERE S.schedulerid = [dbo].[SchedulerTable].[GUID] ORDER BY S.ID DESC)
GO
